/*
 * Keeps a count per type name in a map under the registry's lock; both reports collect references
 * to chosen entries and formatReport appends them, after a header, to the caller's text.
 */
#include "core/SafePointerNameManager.h"

#include <cstdio>

#include "core/MutexRecordGuard.h"

void SafePointerNameManager::addName(const char* typeName)
{
    MutexRecordGuard guard(m_lock);
    // Checked before the name becomes a std::string key, which a null pointer cannot.
    if (typeName == nullptr || typeName[0] == '\0')
        return;
    ++m_counts[typeName];
}

void SafePointerNameManager::removeName(const char* typeName)
{
    MutexRecordGuard guard(m_lock);
    if (typeName == nullptr || typeName[0] == '\0')
        return;
    // Found rather than indexed, so an unknown name adds no entry.
    auto it = m_counts.find(typeName);
    if (it != m_counts.end())
        --it->second;
}

int32_t SafePointerNameManager::reportAbove(std::string& out, int32_t threshold)
{
    m_lock.lock();
    reportAboveUnlocked(out, threshold);
    return m_lock.unlock();
}

int32_t SafePointerNameManager::reportTop(std::string& out, int32_t n)
{
    m_lock.lock();
    reportTopUnlocked(out, n);
    return m_lock.unlock();
}

void SafePointerNameManager::reportAboveUnlocked(std::string& out, int32_t threshold) const
{
    KeptList kept;
    int32_t total = 0;
    for (const Entry& entry : m_counts) {
        // Every count goes into the total; only counts strictly above threshold are kept: with 50,
        // a name at 51 shows, one at 50 does not.
        total += entry.second;
        if (entry.second > threshold)
            kept.push_back(std::cref(entry));
    }
    formatReport(out, kept, static_cast<int32_t>(m_counts.size()), total);
}

// Keeps the first n entries in map order; a later entry with a strictly larger
// count takes the slot of the smallest kept entry (the lowest-numbered slot
// among equal smallest counts). The result keeps slot order, not count order.
void SafePointerNameManager::reportTopUnlocked(std::string& out, int32_t n) const
{
    if (n <= 0)
        return;
    KeptList kept;
    size_t smallest = 0;
    auto findSmallest = [&kept]() {
        size_t lowest = 0;
        for (size_t slot = 1; slot < kept.size(); ++slot) {
            if (kept[slot].get().second < kept[lowest].get().second)
                lowest = slot;
        }
        return lowest;
    };
    // Example, n=2, counts a=5, b=2, c=7, d=3: a, b fill both slots, b smallest; c replaces b, a
    // becomes smallest; d's 3 does not beat 5: (a,5)(c,7).
    int32_t total = 0;
    for (const Entry& entry : m_counts) {
        total += entry.second;
        if (kept.size() < static_cast<size_t>(n)) {
            kept.push_back(std::cref(entry));
            // Keeps smallest pointing at the least kept count while the slots fill.
            if (entry.second < kept[smallest].get().second)
                smallest = kept.size() - 1;
        } else if (entry.second > kept[smallest].get().second) {
            kept[smallest] = std::cref(entry);
            // After a replacement the smallest may be any slot, so all are scanned again.
            smallest = findSmallest();
        }
    }
    formatReport(out, kept, static_cast<int32_t>(m_counts.size()), total);
}

void SafePointerNameManager::formatReport(std::string& out, const KeptList& kept, int32_t mapSize,
                                          int32_t pointerCount)
{
    char header[64];
    snprintf(header, sizeof header, "(NameMapSize=%d)(PointerCount=%d)", mapSize, pointerCount);
    out += header;
    // Names are appended whole, so no length can overflow a buffer.
    for (const Entry& entry : kept)
        out += "(" + entry.first + "," + std::to_string(entry.second) + ")";
}
