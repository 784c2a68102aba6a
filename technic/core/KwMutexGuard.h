#ifndef KW_MUTEX_GUARD_H
#define KW_MUTEX_GUARD_H

#include "core/KwMutex.h"
#include "core/KwVariant.h"

// Holds a KwMutex for one scope. It locks with the caller's position; the
// release always names this header and its line, whatever the call site.
class KwMutexGuard
{
public:
    static constexpr const char* RELEASE_FILE =
        KwVariant::legacyMutex ? "/qov/code/product/technic/KwMutex" : "../technic/KwMutex";
    static constexpr int RELEASE_LINE = 71;

    KwMutexGuard(KwMutex& mutex, const char* file, int line) : m_mutex(mutex) { m_mutex.lock(file, line); }
    ~KwMutexGuard() noexcept(false) { m_mutex.unlock(RELEASE_FILE, RELEASE_LINE); }
    KwMutexGuard(const KwMutexGuard&) = delete;
    KwMutexGuard& operator=(const KwMutexGuard&) = delete;

private:
    KwMutex& m_mutex;
};

#endif
