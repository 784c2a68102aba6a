/*
 * Wraps a pthread mutex with an atomic marker telling whether it is set up; each operation tests
 * the marker before touching the mutex.
 */
#include "core/MutexRecord.h"

MutexRecord::MutexRecord()
{
    // Cleared first: init refuses storage that happens to hold the marker already.
    m_nMarker.store(0, std::memory_order_relaxed);
    init();
}

MutexRecord::~MutexRecord()
{
    destroy();
}

int32_t MutexRecord::init()
{
    if (isInitialized())
        return -1;
    pthread_mutex_init(&m_mutex, nullptr);
    // Stored after the mutex is made, so readers of the marker see it ready.
    m_nMarker.store(SET_UP_MARKER, std::memory_order_release);
    return 0;
}

int32_t MutexRecord::lock()
{
    if (!isInitialized())
        return -2;
    pthread_mutex_lock(&m_mutex);
    // The record may have been taken down while this thread waited.
    return isInitialized() ? 0 : -2;
}

int32_t MutexRecord::unlock()
{
    if (!isInitialized())
        return -2;
    pthread_mutex_unlock(&m_mutex);
    return 0;
}

void MutexRecord::destroy()
{
    if (isInitialized())
        pthread_mutex_destroy(&m_mutex);
    m_nMarker.store(0, std::memory_order_release);
}

bool MutexRecord::isInitialized() const
{
    return m_nMarker.load(std::memory_order_acquire) == SET_UP_MARKER;
}

uint32_t MutexRecord::getMarker() const
{
    return m_nMarker.load(std::memory_order_acquire);
}
