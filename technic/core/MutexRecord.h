#ifndef MUTEX_RECORD_H
#define MUTEX_RECORD_H

#include <pthread.h>
#include <atomic>
#include <cstdint>

// A non-recursive POSIX mutex that knows whether it is set up.
//
// The record works in zero-filled static storage before its constructor has
// run: a marker other than 0x55aa55aa means "not set up", and then lock and
// unlock do nothing and return -2. The framework's lowest-level pieces (pool,
// memory history, singleton registry, key allocator, Logger) use it bare.
//
// Results: 0 success, -1 already set up (init), -2 not set up. Never throws.
class MutexRecord
{
public:
    static constexpr uint32_t SET_UP_MARKER = 0x55aa55aa;

    MutexRecord();
    ~MutexRecord();
    MutexRecord(const MutexRecord&) = delete;
    MutexRecord& operator=(const MutexRecord&) = delete;

    /// @returns 0 once set up, -1 if it already was (nothing changes).
    int32_t init();
    /// @returns 0 when locked; -2 when not set up, or taken down during the wait (still held then).
    int32_t lock();
    /// @returns 0 when released, -2 when not set up.
    int32_t unlock();
    /// Destroys the mutex if set up; the marker becomes 0 in every case.
    void destroy();
    bool isInitialized() const;
    uint32_t getMarker() const;

private:
    pthread_mutex_t m_mutex;
    // Read before locking by other threads, so it is atomic.
    std::atomic<uint32_t> m_nMarker;
};

#endif
