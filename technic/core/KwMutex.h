#ifndef KW_MUTEX_H
#define KW_MUTEX_H

#include <cstdint>
#include <memory>

#include "core/MutexRecord.h"

class IKwMutexChecker;

// The mutex that framework and program classes embed. Not recursive.
//
// Each lock and unlock names the caller's source file and line; with the
// mutex's key (from KwMutexIDAlloc) they are handed to the process-wide lock
// checker. Locking a mutex whose record is not set up is a broken invariant
// and throws std::runtime_error naming the call site.
class KwMutex
{
public:
    KwMutex();
    ~KwMutex();
    KwMutex(const KwMutex&) = delete;
    KwMutex& operator=(const KwMutex&) = delete;

    /// @returns 0 once set up, -1 when it already was (always, after construction).
    int32_t init();
    bool isInitialized() const;
    /// @returns 0; throws std::runtime_error when the record is not set up.
    int32_t lock(const char* file, int line);
    /// @returns 0; throws std::runtime_error when the record is not set up
    /// (the legacy variant returns -2 silently instead).
    int32_t unlock(const char* file, int line);
    uint32_t getKey() const { return m_nKey; }

    /// Installs the process-wide checker; call before any other thread runs.
    static void setChecker(IKwMutexChecker* checker);
    /// The installed checker, or else the null checker.
    static IKwMutexChecker* getChecker();

protected:
    // Reachable by derived classes so that tests can break the invariant.
    MutexRecord& record() { return *m_pRecord; }

private:
    [[noreturn]] void throwNotInitialized(const char* operation, const char* file, int line) const;

    std::unique_ptr<MutexRecord> m_pRecord;
    uint32_t m_nKey;
};

#endif
