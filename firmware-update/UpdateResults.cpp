/*
 * Keeps one result per armType, added on the first mark for it; a later success turns it served,
 * while a later failure never turns a success back.
 */
#include "UpdateResults.h"

#include <algorithm>

void UpdateResults::markSuccess(int armType)
{
    bool found = false;
    for (UpdateResult& result : m_results) {
        if (result.m_nArmType == armType) {
            result.m_bSuccess = true;
            found = true;
        }
    }
    if (!found)
        m_results.push_back({armType, true});
}

void UpdateResults::markFailure(int armType)
{
    const bool found = std::any_of(m_results.begin(), m_results.end(),
                                   [armType](const UpdateResult& result) { return result.m_nArmType == armType; });
    if (!found)
        m_results.push_back({armType, false});
}

int UpdateResults::allServed() const
{
    // An empty list yields 1, since all_of holds over no elements.
    return std::all_of(m_results.begin(), m_results.end(), [](const UpdateResult& result) { return result.m_bSuccess; })
               ? 1
               : 0;
}
