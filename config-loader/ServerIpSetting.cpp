/*
 * Each server-list call locks the object's mutex for its whole run; filtering and replacing by
 * type come from appendEntriesOfType and replaceEntriesOfType.
 */
#include "ServerIpSetting.h"

#include "TypedEntries.h"
#include "core/KwMutexGuard.h"

namespace
{
constexpr const char SOURCE[] = "ServerIpSetting";
} // namespace

bool ServerIpSetting::getServers(int32_t type, std::vector<ServerAddress>& out) const
{
    KwMutexGuard guard(m_mutex, SOURCE, 36);
    appendEntriesOfType(m_serverList, type, out);
    return true;
}

void ServerIpSetting::setServers(int32_t type, const std::vector<ServerAddress>& entries)
{
    KwMutexGuard guard(m_mutex, SOURCE, 53);
    replaceEntriesOfType(m_serverList, type, entries);
}

void ServerIpSetting::setServerList(const std::vector<ServerAddress>& list)
{
    KwMutexGuard guard(m_mutex, SOURCE, 75);
    m_serverList = list;
}

void ServerIpSetting::getServerList(std::vector<ServerAddress>& out) const
{
    KwMutexGuard guard(m_mutex, SOURCE, 81);
    // The copy is made under the lock, so the caller iterates a snapshot that later sets cannot
    // change.
    out = m_serverList;
}
