#ifndef NETWORK_SETTING_H
#define NETWORK_SETTING_H

#include <cstdint>
#include <string>
#include <vector>

#include "NicSetting.h"
#include "core/KwMutex.h"

// The network settings in memory: NIC class, NIC and device names, DHCP,
// protocol version, and the list of address groups.
//
// The object's mutex guards the address list and nothing else; the scalar
// fields take no lock. When taken together with a SystemInfoParserSettings
// mutex, that one comes first. An empty NIC or device name is stored as "eth0".
class NetworkSetting
{
public:
    NetworkSetting() = default;
    NetworkSetting(const NetworkSetting&) = delete;
    NetworkSetting& operator=(const NetworkSetting&) = delete;

    int32_t getNICClass() const { return m_nNICClass; }
    void setNICClass(int32_t value) { m_nNICClass = value; }
    const std::string& getNICName() const { return m_strNICName; }
    /// Stores the name, or "eth0" for an empty one.
    void setNICName(const std::string& name);
    const std::string& getDeviceName() const { return m_strDeviceName; }
    /// Stores the name, or "eth0" for an empty one.
    void setDeviceName(const std::string& name);
    bool getDHCP() const { return m_bDHCP; }
    void setDHCP(bool on) { m_bDHCP = on; }
    int32_t getProtocolVersion() const { return m_nProtocolVersion; }
    void setProtocolVersion(int32_t value) { m_nProtocolVersion = value; }

    /// Replaces the whole list with a copy of list.
    void setNicList(const std::vector<NicSetting>& list);
    /// The list itself, fetched under the mutex: no thread may change the
    /// list while the caller reads through the reference.
    const std::vector<NicSetting>& getNicList() const;
    /// Appends a copy of every entry of that type to out (not cleared first).
    void getNicSettings(int32_t type, std::vector<NicSetting>& out) const;
    /// Removes every entry of that type, then appends copies of the entries
    /// (whatever their own type) in their order.
    void setNicSettings(int32_t type, const std::vector<NicSetting>& entries);

private:
    int32_t m_nNICClass = 0;
    std::string m_strNICName;
    std::string m_strDeviceName = "eth0";
    bool m_bDHCP = false;
    int32_t m_nProtocolVersion = 1;
    mutable KwMutex m_mutex;
    std::vector<NicSetting> m_nicList;
};

#endif
