#ifndef SAFE_POINTER_POOL_H
#define SAFE_POINTER_POOL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MutexRecord.h"
#include "core/SafePointerNameManager.h"
#include "core/SafePointerRecord.h"

// The process-wide pool of SafePointerRecords: one record for every object
// held by safe pointers. Free records are found through a bitmap; the pool
// grows in blocks of 128 records and refuses to grow once it holds more than
// 20000 (so at most 20096). Records are never freed, only reused.
//
// Thread-safe: one pool lock guards the arrays, the bitmap and last-freed.
// Lock order: a record's lock, then the pool lock, then the name registry's.
// Failures throw KwRuntimeError and leave the pool unchanged and unlocked.
class SafePointerPool
{
public:
    static constexpr uint32_t BLOCK_RECORDS = 128;
    static constexpr uint32_t GROWTH_LIMIT = 20000;
    static constexpr uint32_t WARNING_THRESHOLD = 19000;
    static constexpr int32_t NAME_REPORT_THRESHOLD = 50;

    /// The process's pool, made on first use and never destroyed.
    static SafePointerPool& instance();

    /// A pool of its own, with its first block of records.
    SafePointerPool();
    SafePointerPool(const SafePointerPool&) = delete;
    SafePointerPool& operator=(const SafePointerPool&) = delete;

    /// Hands out a record for the object: count 1, address stored.
    /// Throws KwRuntimeError "too much safe poniter" when no record is free and the pool may not grow.
    SafePointerRecord* add(void* object, const char* typeName);
    /// Gives a record back. Throws KwRuntimeError "double free poniter(0x...)" when it is not handed out.
    void remove(SafePointerRecord* record, const char* typeName);

    /// Number of records in the pool, in use or not.
    uint32_t getRecordCount();

private:
    int32_t findFreeRecord() const;
    int32_t findInWord(uint32_t word, int32_t skipBit) const;
    void grow();
    void warnIfCrowded(const char* action, const char* typeName, const void* object) const;

    std::vector<std::unique_ptr<SafePointerRecord>> m_records;
    std::vector<uint32_t> m_usedBits;
    SafePointerNameManager m_names; // kept only in the variant with pool names
    MutexRecord m_lock;
    uint32_t m_nLastFreed = 0;
};

#endif
