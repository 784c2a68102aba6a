/*
 * Wraps a MutexRecord with a key taken from KwMutexIDAlloc and reports each lock and unlock to the
 * process-wide checker. A lock or unlock on a record that is not set up raises std::runtime_error
 * naming the call site, except that the legacy variant's unlock returns -2.
 */
#include "core/KwMutex.h"

#include <atomic>
#include <cstdio>
#include <stdexcept>

#include "core/IKwMutexChecker.h"
#include "core/KwMutexIDAlloc.h"
#include "core/KwVariant.h"
#include "core/NullKwMutexChecker.h"
#include "core/Platform.h"

namespace
{
// Atomic so that any thread can read it while setChecker stores; release and acquire make the
// checker's construction visible to readers.
std::atomic<IKwMutexChecker*> g_checker{nullptr};
}

KwMutex::KwMutex() : m_pRecord(new MutexRecord)
{
    m_pRecord->init();
    m_nKey = KwMutexIDAlloc::getInstance()->allocKey();
}

KwMutex::~KwMutex()
{
    KwMutexIDAlloc::getInstance()->freeKey(m_nKey);
    if (m_pRecord)
        m_pRecord->destroy();
}

int32_t KwMutex::init()
{
    return m_pRecord->init();
}

bool KwMutex::isInitialized() const
{
    return m_pRecord->isInitialized();
}

int32_t KwMutex::lock(const char* file, int line)
{
    if (!m_pRecord->isInitialized())
        throwNotInitialized("lock", file, line);
    m_pRecord->lock();
    // onLock runs after the record is locked and onUnlock before it is released, so the checker
    // always sees the mutex held.
    getChecker()->onLock(this, file, line, m_nKey);
    return 0;
}

int32_t KwMutex::unlock(const char* file, int line)
{
    if (!m_pRecord->isInitialized()) {
        if constexpr (KwVariant::legacyMutex)
            return -2;
        throwNotInitialized("unlock", file, line);
    }
    getChecker()->onUnlock(this, file, line, m_nKey);
    m_pRecord->unlock();
    return 0;
}

void KwMutex::setChecker(IKwMutexChecker* checker)
{
    g_checker.store(checker, std::memory_order_release);
}

IKwMutexChecker* KwMutex::getChecker()
{
    IKwMutexChecker* checker = g_checker.load(std::memory_order_acquire);
    if (checker != nullptr)
        return checker;
    // With no checker installed, the null checker stands in, so lock and unlock call it without a
    // null test.
    return NullKwMutexChecker::getInstance();
}

void KwMutex::throwNotInitialized(const char* operation, const char* file, int line) const
{
    char text[256] = {};
    const unsigned long address = kwAddress(this);
    // snprintf cuts the message at 255 characters; only the non-legacy text adds the record's
    // marker.
    if constexpr (KwVariant::legacyMutex)
        snprintf(text, sizeof text, "Mutex(0x%lx) not initialized,%s at line %d of %s ", address, operation, line,
                 file);
    else
        snprintf(text, sizeof text, "Mutex(0x%lx) not initialized(Key=%x),%s at line %d of %s ", address,
                 m_pRecord->getMarker(), operation, line, file);
    throw std::runtime_error(text);
}
