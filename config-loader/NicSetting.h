#ifndef NIC_SETTING_H
#define NIC_SETTING_H

#include <cstdint>
#include <string>
#include <vector>

// One address group of the network settings, for one IP family: address,
// mask, gateway and the DNS servers (element 0 the preferred one, element 1
// the alternate one). A plain value; copying copies every field. No lock.
class NicSetting
{
public:
    /// The address families; any other value is kept as it is.
    static constexpr int32_t TYPE_IPV4 = 1;
    static constexpr int32_t TYPE_IPV6 = 2;

    int32_t getType() const { return m_nType; }
    void setType(int32_t type) { m_nType = type; }
    const std::string& getIP() const { return m_strIP; }
    void setIP(const std::string& ip) { m_strIP = ip; }
    const std::string& getMask() const { return m_strMask; }
    void setMask(const std::string& mask) { m_strMask = mask; }
    const std::string& getGateway() const { return m_strGateway; }
    void setGateway(const std::string& gateway) { m_strGateway = gateway; }
    const std::vector<std::string>& getDNSList() const { return m_dnsList; }
    void setDNSList(const std::vector<std::string>& list) { m_dnsList = list; }

private:
    std::string m_strIP;
    std::string m_strMask;
    std::string m_strGateway;
    int32_t m_nType = TYPE_IPV4;
    std::vector<std::string> m_dnsList;
};

#endif
