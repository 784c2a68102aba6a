/*
 * Reads and writes the network and server settings files through a Property of the given path,
 * moving keys to and from NetworkSetting and ServerIpSetting. Each of the four calls holds the
 * static mutex of its file kind for its whole run, and takes the settings object's own mutex
 * inside it through the list calls, which keeps the order the headers ask for. A read fills the
 * object field by field and stops at the first required key missing, so fields set before that
 * stay changed while the list stays untouched.
 */
#include "SystemInfoParserSettings.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "NetworkSetting.h"
#include "ServerIpSetting.h"
#include "core/KwMutexGuard.h"
#include "core/KwNew.h"
#include "core/SafePointer.h"
#include "device/Property.h"
#include "device/SystemInfoKeys.h"
#include "text/value_convert.h"

// Static, so it serializes server-file reads and writes across every caller in the process,
// whatever path they name.
KwMutex SystemInfoParserSettings::s_serverSettingMutex;
KwMutex SystemInfoParserSettings::s_networkSettingMutex;

namespace
{
constexpr const char SOURCE[] = "SystemInfoParser";
// Placed in value before the IPv6 port is read, and getInt's result there is not checked.
constexpr uint16_t DEFAULT_IPV6_PORT = 10061;

// The keys of one address group of the network settings file, in the
// order in which they are read and written: address, mask, gateway,
// preferred DNS, alternate DNS.
enum NicField { NIC_IP, NIC_MASK, NIC_GATEWAY, NIC_PREFERRED_DNS, NIC_ALTERNATE_DNS, NIC_FIELD_COUNT };
using NicKeys = const char* [NIC_FIELD_COUNT];

// Indexed by NicField: this order must match the enum, or values land in the wrong setters.
constexpr NicKeys IPV4_KEYS = {NicKey::LocalIP, NicKey::MASK, NicKey::Gateway, NicKey::PreferredDNS,
                               NicKey::AlternateDNS};
constexpr NicKeys IPV6_KEYS = {NicKey::IPv6IP, NicKey::MASK_V6, NicKey::Gateway_V6, NicKey::PreferredDNS_V6,
                               NicKey::AlternateDNS_V6};

// The server keys of one address family.
struct ServerKeys
{
    const char* m_pIP;
    const char* m_pPort;
};

constexpr ServerKeys IPV4_SERVER_KEYS = {ServerSettingKey::UpdateServerIP, ServerSettingKey::UpdateServerPort};
constexpr ServerKeys IPV6_SERVER_KEYS = {ServerSettingKey::UpdateServerIP_V6, ServerSettingKey::UpdateServerPort_V6};

/// The value of a key that must be there; a missing one is reported.
/// @returns false when it is missing.
bool readReported(const SafePointer<IProperty>& property, const char* key, std::string& value)
{
    if (property->getString(key, value))
        return true;
    SystemInfoParserSettings::reportParseError(key);
    return false;
}

/// As the text read, for a number.
bool readReported(const SafePointer<IProperty>& property, const char* key, int& value)
{
    if (property->getInt(key, value))
        return true;
    SystemInfoParserSettings::reportParseError(key);
    return false;
}

/// One address group. With required keys the read stops at the first
/// missing one, after reporting it; optional keys give the empty text.
/// @returns false when a required key is missing (group unchanged).
bool readGroup(const SafePointer<IProperty>& property, const NicKeys& keys, bool required, NicSetting& group)
{
    std::string values[NIC_FIELD_COUNT];
    // Example: required, with the gateway key missing: IP and mask are read, the gateway is
    // reported, and group stays as it was, since the setters run only after the loop.
    for (int field = 0; field < NIC_FIELD_COUNT; ++field) {
        if (!required)
            property->getString(keys[field], values[field]);
        else if (!readReported(property, keys[field], values[field]))
            return false;
    }
    group.setIP(values[NIC_IP]);
    group.setMask(values[NIC_MASK]);
    group.setGateway(values[NIC_GATEWAY]);
    group.setDNSList({values[NIC_PREFERRED_DNS], values[NIC_ALTERNATE_DNS]});
    return true;
}

void writeGroup(SafePointer<IProperty>& property, const NicKeys& keys, const NicSetting& group)
{
    property->setString(keys[NIC_IP], group.getIP());
    property->setString(keys[NIC_MASK], group.getMask());
    property->setString(keys[NIC_GATEWAY], group.getGateway());
    // A group may carry fewer than two DNS servers: the missing ones are written empty.
    const std::vector<std::string>& dns = group.getDNSList();
    property->setString(keys[NIC_PREFERRED_DNS], dns.size() > 0 ? dns[0] : std::string());
    property->setString(keys[NIC_ALTERNATE_DNS], dns.size() > 1 ? dns[1] : std::string());
}

void writeServer(SafePointer<IProperty>& property, const ServerKeys& keys, const ServerAddress& server)
{
    property->setString(keys.m_pIP, server.getIP());
    property->setInt(keys.m_pPort, server.getPort());
}
} // namespace

bool SystemInfoParserSettings::readNetworkSetting(const std::string& path, NetworkSetting& settings)
{
    // Held across load and all the settings calls; setNicList then takes the settings' own mutex
    // second.
    KwMutexGuard guard(s_networkSettingMutex, SOURCE, 118);
    SafePointer<IProperty> property(new (SOURCE, 120) Property(path));
    if (!property->load())
        return false;
    int value = 0;
    // Unlike readReported, these required reads return false without printing the key.
    if (!property->getInt(NicKey::ProtocolVersion, value))
        return false;
    settings.setProtocolVersion(value);
    if (!property->getInt(NicKey::NICClass, value))
        return false;
    settings.setNICClass(value);
    std::string text;
    if (!property->getString(NicKey::NICName, text))
        return false;
    settings.setNICName(text);
    // Cleared so that a DeviceName read that leaves text untouched does not pass on the NIC name;
    // its result is not checked.
    text.clear();
    property->getString(NicKey::DeviceName, text);
    settings.setDeviceName(text);
    if (!property->getString(NicKey::DHCP, text))
        return false;
    int dhcp = 0;
    // The flag is read as text, then converted; any nonzero number turns DHCP on.
    stringToValue(text, dhcp);
    settings.setDHCP(dhcp != 0);

    NicSetting ipv4;
    ipv4.setType(NicSetting::TYPE_IPV4);
    if (!readGroup(property, IPV4_KEYS, true, ipv4))
        return false;
    NicSetting ipv6;
    ipv6.setType(NicSetting::TYPE_IPV6);
    // The IPv6 keys are optional and this result is ignored, so the list always holds two groups,
    // IPv4 first.
    readGroup(property, IPV6_KEYS, false, ipv6);
    settings.setNicList({ipv4, ipv6});
    return true;
}

bool SystemInfoParserSettings::writeNetworkSetting(const std::string& path, const NetworkSetting& settings)
{
    KwMutexGuard guard(s_networkSettingMutex, SOURCE, 235);
    SafePointer<IProperty> property(new (SOURCE, 237) Property(path));
    property->setInt(NicKey::ProtocolVersion, settings.getProtocolVersion());
    property->setInt(NicKey::NICClass, settings.getNICClass());
    property->setString(NicKey::NICName, settings.getNICName());
    property->setString(NicKey::DeviceName, settings.getDeviceName());
    property->setInt(NicKey::DHCP, settings.getDHCP() ? 1 : 0);
    for (const NicSetting& group : settings.getNicList()) {
        // Groups of any type other than 1 or 2 are not written.
        if (group.getType() == NicSetting::TYPE_IPV4)
            writeGroup(property, IPV4_KEYS, group);
        else if (group.getType() == NicSetting::TYPE_IPV6)
            writeGroup(property, IPV6_KEYS, group);
    }
    return property->save();
}

bool SystemInfoParserSettings::readServerIpSetting(const std::string& path, ServerIpSetting& settings)
{
    KwMutexGuard guard(s_serverSettingMutex, SOURCE, 275);
    SafePointer<IProperty> property(new (SOURCE, 277) Property(path));
    if (!property->load())
        return false;
    // Starts at 1; ProtocolVersion is read unchecked, so its absence neither reports nor stops the
    // read.
    int value = 1;
    property->getInt(ServerSettingKey::ProtocolVersion, value);
    settings.setProtocolVersion(value);
    // From here on a missing key is reported and returns false, with the protocol version already
    // stored.
    if (!readReported(property, ServerSettingKey::UpdatePeriod, value))
        return false;
    settings.setUpdatePeriod(value);

    ServerAddress ipv4;
    ipv4.setType(ServerAddress::TYPE_IPV4);
    std::string ip;
    if (!readReported(property, IPV4_SERVER_KEYS.m_pIP, ip))
        return false;
    // An address longer than the record holds leaves it empty; the read goes on.
    ipv4.setIP(ip.c_str());
    if (!readReported(property, IPV4_SERVER_KEYS.m_pPort, value))
        return false;
    // The cast keeps the low 16 bits: 70000 becomes 4464 and -1 becomes 65535.
    ipv4.setPort(static_cast<uint16_t>(value));

    ServerAddress ipv6;
    ipv6.setType(ServerAddress::TYPE_IPV6);
    ip.clear();
    // The IPv6 address and port are optional: both results go unchecked and a missing key is never
    // reported.
    property->getString(IPV6_SERVER_KEYS.m_pIP, ip);
    ipv6.setIP(ip.c_str());
    value = DEFAULT_IPV6_PORT;
    property->getInt(IPV6_SERVER_KEYS.m_pPort, value);
    ipv6.setPort(static_cast<uint16_t>(value));
    settings.setServerList({ipv4, ipv6});
    return true;
}

void SystemInfoParserSettings::reportParseError(const std::string& key)
{
    printf("parse param(%s)error\n", key.c_str());
}

bool SystemInfoParserSettings::writeServerIpSetting(const std::string& path, const ServerIpSetting& settings)
{
    KwMutexGuard guard(s_serverSettingMutex, SOURCE, 335);
    // The Property is never loaded here before the keys below are set and saved.
    SafePointer<IProperty> property(new (SOURCE, 337) Property(path));
    property->setInt(ServerSettingKey::UpdatePeriod, settings.getUpdatePeriod());
    property->setInt(ServerSettingKey::ProtocolVersion, settings.getProtocolVersion());
    std::vector<ServerAddress> servers;
    // A copy taken under the settings' mutex, so the loop runs with that lock released.
    settings.getServerList(servers);
    for (const ServerAddress& server : servers) {
        if (server.getType() == ServerAddress::TYPE_IPV4)
            writeServer(property, IPV4_SERVER_KEYS, server);
        else if (server.getType() == ServerAddress::TYPE_IPV6)
            writeServer(property, IPV6_SERVER_KEYS, server);
    }
    return property->save();
}
