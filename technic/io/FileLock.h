#ifndef FILE_LOCK_H
#define FILE_LOCK_H

#include <fcntl.h>

// An advisory lock between processes on the first byte of an open file:
// shared for readers (mode 2), exclusive for writers (any other mode). It
// uses POSIX record locks, which belong to the process: threads of one
// process are not kept apart by it, and closing any descriptor of the file
// drops it.
//
// The descriptor is not owned. The destructor does not unlock: callers pair
// every lock with an unlock, also on their error paths. lock and unlock
// return 0 and throw std::runtime_error, naming the caller's file and line,
// when the system refuses.
class FileLock
{
public:
    static constexpr int MODE_READ = 2;

    FileLock(int descriptor, int mode);
    ~FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    /// Waits until the lock is granted (a signal only restarts the wait).
    /// @returns 0; throws std::runtime_error on any other failure.
    int lock(const char* file, int line);
    /// @returns 0; throws std::runtime_error on failure, EINTR included.
    int unlock(const char* file, int line);

private:
    [[noreturn]] void fail(const char* operation, int error, const char* file, int line) const;

    int m_nDescriptor;
    int m_nMode;
    struct flock m_lockRequest;
    struct flock m_unlockRequest;
};

#endif
