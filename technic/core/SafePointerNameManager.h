#ifndef SAFE_POINTER_NAME_MANAGER_H
#define SAFE_POINTER_NAME_MANAGER_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/MutexRecord.h"

// Counts, per mangled type name, the safe pointers alive now, and renders the
// table as a one-line report. The pool keeps one and appends its report to
// the error it throws when it runs out of records.
//
// Thread-safe: every operation holds the registry's own lock for its whole
// run (the pool calls it under the pool lock: pool, then registry). Entries
// are never erased; a count may drop to 0 or below. Reports are appended to
// the caller's text, never replacing it.
class SafePointerNameManager
{
public:
    using Entry = std::map<std::string, int32_t>::value_type;
    using KeptList = std::vector<std::reference_wrapper<const Entry>>;

    SafePointerNameManager() = default;
    virtual ~SafePointerNameManager() = default;
    SafePointerNameManager(const SafePointerNameManager&) = delete;
    SafePointerNameManager& operator=(const SafePointerNameManager&) = delete;

    /// Counts the name up; a null or empty name is ignored.
    void addName(const char* typeName);
    /// Counts the name down, without lower bound; a null, empty or unknown name is ignored.
    void removeName(const char* typeName);
    /// Appends the map size, the sum of all counts and every name whose count exceeds threshold.
    /// @returns the lock's release result (0 normally).
    int32_t reportAbove(std::string& out, int32_t threshold);
    /// Appends the n names with the largest counts, in slot order; nothing at all for n <= 0.
    /// @returns the lock's release result (0 normally).
    int32_t reportTop(std::string& out, int32_t n);

    /// Appends "(NameMapSize=%d)(PointerCount=%d)" and "(name,count)" for each kept entry.
    static void formatReport(std::string& out, const KeptList& kept, int32_t mapSize, int32_t pointerCount);

private:
    void reportAboveUnlocked(std::string& out, int32_t threshold) const;
    void reportTopUnlocked(std::string& out, int32_t n) const;

    MutexRecord m_lock;
    std::map<std::string, int32_t> m_counts;
};

#endif
