#ifndef MUTEX_RECORD_GUARD_H
#define MUTEX_RECORD_GUARD_H

#include "core/MutexRecord.h"

// Holds a MutexRecord for one scope, so that every way out (a throw included)
// releases it. A record that is not set up is neither locked nor unlocked.
class MutexRecordGuard
{
public:
    explicit MutexRecordGuard(MutexRecord& record) : m_record(record), m_nLockResult(record.lock()) {}
    ~MutexRecordGuard()
    {
        if (m_nLockResult == 0)
            m_record.unlock();
    }
    MutexRecordGuard(const MutexRecordGuard&) = delete;
    MutexRecordGuard& operator=(const MutexRecordGuard&) = delete;

    /// The record's lock result: 0, or -2 when it was not set up.
    int32_t lockResult() const { return m_nLockResult; }

private:
    MutexRecord& m_record;
    int32_t m_nLockResult;
};

#endif
