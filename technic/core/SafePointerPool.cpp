/*
 * Hands out records for objects held by safe pointers: add takes a free record found through the
 * bitmap, growing the pool by a block when none is free, and remove clears its bit and remembers
 * it as last freed, where the next search starts. Both run under the pool lock; the name registry
 * and warnings depend on the variant.
 */
#include "core/SafePointerPool.h"

#include <cstdio>
#include <string>

#include "core/KwRuntimeError.h"
#include "core/KwVariant.h"
#include "core/MutexRecordGuard.h"
#include "core/Platform.h"

SafePointerPool& SafePointerPool::instance()
{
    // Never deleted, so it stays usable while other statics are being destroyed.
    static SafePointerPool* pool = new SafePointerPool;
    return *pool;
}

SafePointerPool::SafePointerPool()
{
    grow();
}

uint32_t SafePointerPool::getRecordCount()
{
    MutexRecordGuard guard(m_lock);
    return static_cast<uint32_t>(m_records.size());
}

SafePointerRecord* SafePointerPool::add(void* object, [[maybe_unused]] const char* typeName)
{
    {
        MutexRecordGuard guard(m_lock);
        int32_t index = findFreeRecord();
        // Grows only while the pool holds at most 20000 records: at 19968 it grows to 20096, then
        // no more.
        if (index < 0 && m_records.size() <= GROWTH_LIMIT) {
            index = static_cast<int32_t>(m_records.size());
            grow();
        }
        if (index >= 0) {
            m_usedBits[index / 32] |= 1u << (index % 32);
            SafePointerRecord* record = m_records[index].get();
            record->setCountOne();
            record->setPointer(object);
            if constexpr (KwVariant::poolNames)
                m_names.addName(typeName);
            warnIfCrowded("new", typeName, object);
            return record;
        }
    }
    // The name report takes the registry's lock only, after the pool's is released.
    std::string text = "too much safe poniter";
    if constexpr (KwVariant::poolNames)
        m_names.reportAbove(text, NAME_REPORT_THRESHOLD);
    throw KwRuntimeError(text);
}

void SafePointerPool::remove(SafePointerRecord* record, [[maybe_unused]] const char* typeName)
{
    MutexRecordGuard guard(m_lock);
    // A record whose bit is clear is not handed out, so giving it back again is refused before
    // anything changes.
    const uint32_t index = record->getIndex();
    const uint32_t bit = 1u << (index % 32);
    if ((m_usedBits[index / 32] & bit) == 0) {
        char text[128] = {};
        snprintf(text, sizeof text, "double free poniter(0x%08lx)",
                 kwAddress(record->getPointer()));
        throw KwRuntimeError(text);
    }
    m_usedBits[index / 32] &= ~bit;
    // The next search starts in this record's word but passes this record over.
    m_nLastFreed = index;
    const void* object = record->getPointer();
    record->setPointer(nullptr);
    if constexpr (KwVariant::poolNames)
        m_names.removeName(typeName);
    warnIfCrowded("delete", typeName, object);
}

// Searches the word of the record given back last (never taking that record),
// then the words after it, then the words before it.
// @returns the index of a free record, or -1.
int32_t SafePointerPool::findFreeRecord() const
{
    const uint32_t lastWord = m_nLastFreed / 32;
    // On a fresh pool the last freed is 0, so the first add skips record 0 and takes record 1.
    int32_t bit = findInWord(lastWord, static_cast<int32_t>(m_nLastFreed % 32));
    if (bit >= 0)
        return static_cast<int32_t>(lastWord * 32) + bit;
    for (uint32_t word = lastWord + 1; word < m_usedBits.size(); ++word) {
        bit = findInWord(word, -1);
        if (bit >= 0)
            return static_cast<int32_t>(word * 32) + bit;
    }
    for (uint32_t word = 0; word < lastWord; ++word) {
        bit = findInWord(word, -1);
        if (bit >= 0)
            return static_cast<int32_t>(word * 32) + bit;
    }
    return -1;
}

// @returns the lowest clear bit of the word other than skipBit, or -1.
int32_t SafePointerPool::findInWord(uint32_t word, int32_t skipBit) const
{
    const uint32_t bits = m_usedBits[word];
    // A full word is skipped without a bit-by-bit scan.
    if (bits == 0xFFFFFFFFu)
        return -1;
    for (int32_t bit = 0; bit < 32; ++bit) {
        if (bit != skipBit && (bits & (1u << bit)) == 0)
            return bit;
    }
    return -1;
}

void SafePointerPool::grow()
{
    const uint32_t first = static_cast<uint32_t>(m_records.size());
    // Each record is its own heap object, so records already handed out keep their address when
    // the vector reallocates.
    m_records.reserve(first + BLOCK_RECORDS);
    for (uint32_t index = first; index < first + BLOCK_RECORDS; ++index) {
        m_records.push_back(std::make_unique<SafePointerRecord>());
        m_records.back()->setIndex(index);
    }
    // Four words per block of 128, all clear.
    m_usedBits.resize(m_usedBits.size() + BLOCK_RECORDS / 32, 0);
}

void SafePointerPool::warnIfCrowded([[maybe_unused]] const char* action, [[maybe_unused]] const char* typeName,
                                    [[maybe_unused]] const void* object) const
{
    if constexpr (KwVariant::poolWarnings) {
        // Compares the pool's record count, used or not, so once it passes 19000 every add and
        // remove warns.
        if (m_records.size() > WARNING_THRESHOLD)
            printf("Warning:too many SafePointer! %s %s, pointer = 0x%08lx, current SafePointor total num = %d\n",
                   action, typeName, kwAddress(object), static_cast<int>(m_records.size()));
    }
}
