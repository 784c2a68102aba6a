#include "core/KwMutexIDAlloc.h"

#include "core/MutexRecordGuard.h"

KwMutexIDAlloc* KwMutexIDAlloc::create()
{
    return new KwMutexIDAlloc;
}

uint32_t KwMutexIDAlloc::allocKey()
{
    MutexRecordGuard guard(m_lock);
    for (uint32_t word = 0; word < m_bitmap.size(); ++word) {
        uint32_t bits = m_bitmap[word];
        if (bits == 0xFFFFFFFFu)
            continue;
        uint32_t bit = 0;
        while (bits & (1u << bit))
            ++bit;
        m_bitmap[word] |= 1u << bit;
        return word * 32 + bit;
    }
    const uint32_t firstNewWord = static_cast<uint32_t>(m_bitmap.size());
    m_bitmap.resize(m_bitmap.size() + GROWTH_WORDS, 0);
    m_bitmap[firstNewWord] = 1;
    return firstNewWord * 32;
}

void KwMutexIDAlloc::freeKey(uint32_t key)
{
    MutexRecordGuard guard(m_lock);
    // A mutex that outlives the allocator of its key (at exit) may hand its
    // key to a later allocator that never gave it out.
    if (key / 32 < m_bitmap.size())
        m_bitmap[key / 32] &= ~(1u << (key % 32));
}

uint32_t KwMutexIDAlloc::getWordCount()
{
    MutexRecordGuard guard(m_lock);
    return static_cast<uint32_t>(m_bitmap.size());
}
