#ifndef SERVER_IP_SETTING_H
#define SERVER_IP_SETTING_H

#include <cstdint>
#include <vector>

#include "ServerAddress.h"
#include "core/KwMutex.h"

// The server settings in memory: update period, protocol version and the
// list of update servers.
//
// The object's mutex guards the server list and nothing else; the scalar
// fields take no lock. When taken together with a SystemInfoParserSettings
// mutex, that one comes first.
class ServerIpSetting
{
public:
    ServerIpSetting() = default;
    ServerIpSetting(const ServerIpSetting&) = delete;
    ServerIpSetting& operator=(const ServerIpSetting&) = delete;

    int32_t getUpdatePeriod() const { return m_nUpdatePeriod; }
    void setUpdatePeriod(int32_t value) { m_nUpdatePeriod = value; }
    int32_t getProtocolVersion() const { return m_nProtocolVersion; }
    void setProtocolVersion(int32_t value) { m_nProtocolVersion = value; }

    /// Appends a copy of every entry of that type to out (not cleared first). @returns true.
    bool getServers(int32_t type, std::vector<ServerAddress>& out) const;
    /// Removes every entry of that type, then appends copies of the entries
    /// (whatever their own type) in their order.
    void setServers(int32_t type, const std::vector<ServerAddress>& entries);
    /// Replaces the whole list with a copy of list.
    void setServerList(const std::vector<ServerAddress>& list);
    /// Replaces the content of out with a copy of the list.
    void getServerList(std::vector<ServerAddress>& out) const;

private:
    int32_t m_nUpdatePeriod = 0;
    int32_t m_nProtocolVersion = 1;
    mutable KwMutex m_mutex;
    std::vector<ServerAddress> m_serverList;
};

#endif
