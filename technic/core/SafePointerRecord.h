#ifndef SAFE_POINTER_RECORD_H
#define SAFE_POINTER_RECORD_H

#include <cstdint>

#include "core/MutexRecord.h"

// One record of the SafePointerPool: the handle count of one object and the
// object's address. Its lock guards the count during handle copies and
// releases; the pool's lock guards it while it is handed out or given back.
class SafePointerRecord
{
public:
    SafePointerRecord() = default;
    SafePointerRecord(const SafePointerRecord&) = delete;
    SafePointerRecord& operator=(const SafePointerRecord&) = delete;

    void setCountOne() { m_nCount = 1; }
    void setIndex(uint32_t index) { m_nIndex = index; }
    uint32_t getIndex() const { return m_nIndex; }
    void setPointer(void* pointer) { m_pPointer = pointer; }
    void* getPointer() const { return m_pPointer; }
    /// @returns the count after lowering it by one.
    int32_t decCount() { return --m_nCount; }
    /// @returns 0 and leaves the count at 0 when the object is gone; else the raised count.
    int32_t incCountIfLive() { return m_nCount == 0 ? 0 : ++m_nCount; }
    int32_t getCount() const { return m_nCount; }
    /// @returns 0, or -2 when the lock is not set up.
    int32_t lock() { return m_lock.lock(); }
    int32_t unlock() { return m_lock.unlock(); }

private:
    MutexRecord m_lock;
    int32_t m_nCount = 0;
    uint32_t m_nIndex = 0;
    void* m_pPointer = nullptr;
};

#endif
