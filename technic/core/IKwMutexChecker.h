#ifndef IKW_MUTEX_CHECKER_H
#define IKW_MUTEX_CHECKER_H

#include <cstdint>

class KwMutex;

// Told of every KwMutex lock (just after taking it) and unlock (just before
// releasing it), with the caller's source position and the mutex's key. It is
// called with the mutex held, from any thread: it must not lock that mutex.
class IKwMutexChecker
{
public:
    explicit IKwMutexChecker(int32_t value) : m_nValue(value) {}
    virtual ~IKwMutexChecker() = default;

    virtual void onLock(KwMutex* mutex, const char* file, int line, uint32_t key) = 0;
    virtual void onUnlock(KwMutex* mutex, const char* file, int line, uint32_t key) = 0;

    int32_t getValue() const { return m_nValue; }

private:
    int32_t m_nValue;
};

#endif
