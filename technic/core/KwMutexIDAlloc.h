#ifndef KW_MUTEX_ID_ALLOC_H
#define KW_MUTEX_ID_ALLOC_H

#include <cstdint>
#include <vector>

#include "core/MutexRecord.h"
#include "core/Singlton.h"

// Hands out the small integer keys that identify each KwMutex: the lowest free
// key wins. A bitmap, grown by ten 32-bit words whenever every key is in use,
// guarded by its own MutexRecord; thread-safe.
class KwMutexIDAlloc : public Singlton<KwMutexIDAlloc>
{
public:
    static constexpr uint32_t GROWTH_WORDS = 10;

    static KwMutexIDAlloc* create();

    KwMutexIDAlloc() = default;

    /// @returns the lowest free key, now marked as used.
    uint32_t allocKey();
    /// Marks the key as free; a key outside the bitmap is ignored.
    void freeKey(uint32_t key);
    /// Number of 32-bit words in the bitmap.
    uint32_t getWordCount();

private:
    MutexRecord m_lock;
    std::vector<uint32_t> m_bitmap;
};

#endif
