/*
 * Setters for the network settings: the two names fall back on "eth0" when empty, and each list
 * call holds the object's mutex for its whole run while appendEntriesOfType and
 * replaceEntriesOfType do the filtering.
 */
#include "NetworkSetting.h"

#include "TypedEntries.h"
#include "core/KwMutexGuard.h"

namespace
{
constexpr const char SOURCE[] = "NetworkSetting";
const std::string DEFAULT_NAME = "eth0";
} // namespace

void NetworkSetting::setNICName(const std::string& name)
{
    // Only a set maps "" to "eth0": the field itself starts empty, so getNICName gives "" until
    // the first set.
    m_strNICName = name.empty() ? DEFAULT_NAME : name;
}

void NetworkSetting::setDeviceName(const std::string& name)
{
    m_strDeviceName = name.empty() ? DEFAULT_NAME : name;
}

void NetworkSetting::setNicList(const std::vector<NicSetting>& list)
{
    KwMutexGuard guard(m_mutex, SOURCE, 73);
    m_nicList = list;
}

const std::vector<NicSetting>& NetworkSetting::getNicList() const
{
    KwMutexGuard guard(m_mutex, SOURCE, 79);
    return m_nicList;
}

void NetworkSetting::getNicSettings(int32_t type, std::vector<NicSetting>& out) const
{
    KwMutexGuard guard(m_mutex, SOURCE, 85);
    appendEntriesOfType(m_nicList, type, out);
}

void NetworkSetting::setNicSettings(int32_t type, const std::vector<NicSetting>& entries)
{
    KwMutexGuard guard(m_mutex, SOURCE, 101);
    replaceEntriesOfType(m_nicList, type, entries);
}
