/*
 * Keeps the process's singleton registry in a function-local static, and sets a
 * constant-initialised flag when its exit-time destruction starts. That flag lets registerSinglton
 * refuse late registrations without touching a destroyed registry.
 */
#include "core/SingltonRegistry.h"

#include <atomic>

namespace
{
// Constant-initialised, so it is still readable after the registry is gone.
std::atomic<bool> g_registryClosed{false};
}

SingltonRegistry& SingltonRegistry::instance()
{
    static SingltonRegistry registry{ProcessWide{}};
    return registry;
}

bool SingltonRegistry::isOpen()
{
    return !g_registryClosed.load(std::memory_order_acquire);
}

SingltonRegistry::~SingltonRegistry()
{
    if (m_bProcessWide)
        g_registryClosed.store(true, std::memory_order_release);
    m_lock.lock();
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        delete *it;
    m_entries.clear();
    m_lock.unlock();
}

int32_t SingltonRegistry::add(ISinglton* singleton)
{
    m_lock.lock();
    // Checked under the lock, so a racing registration is either appended before deletion starts
    // or refused.
    if (m_bProcessWide && !isOpen()) {
        m_lock.unlock();
        return -2;
    }
    m_entries.push_back(singleton);
    return m_lock.unlock();
}

int32_t registerSinglton(ISinglton* singleton)
{
    if (!SingltonRegistry::isOpen())
        return -2;
    return SingltonRegistry::instance().add(singleton);
}
