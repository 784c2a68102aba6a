#ifndef TYPED_ENTRIES_H
#define TYPED_ENTRIES_H

#include <algorithm>
#include <cstdint>
#include <vector>

// What the settings lists share: entries (address groups, servers) that carry
// an address family as getType. The caller holds the list's lock. Each
// function takes its copies first, so the other vector may be the list itself.

/// Appends a copy of every entry of that type to out, in list order.
template <class Entry>
void appendEntriesOfType(const std::vector<Entry>& list, int32_t type, std::vector<Entry>& out)
{
    std::vector<Entry> found;
    std::copy_if(list.begin(), list.end(), std::back_inserter(found),
                 [type](const Entry& entry) { return entry.getType() == type; });
    out.insert(out.end(), found.begin(), found.end());
}

/// Removes every entry of that type (the others keep their order), then
/// appends copies of the given entries, whatever their own type.
template <class Entry>
void replaceEntriesOfType(std::vector<Entry>& list, int32_t type, const std::vector<Entry>& entries)
{
    const std::vector<Entry> added = entries;
    list.erase(std::remove_if(list.begin(), list.end(), [type](const Entry& entry) { return entry.getType() == type; }),
               list.end());
    list.insert(list.end(), added.begin(), added.end());
}

#endif
