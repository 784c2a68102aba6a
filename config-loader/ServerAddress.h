#ifndef SERVER_ADDRESS_H
#define SERVER_ADDRESS_H

#include <cstdint>

// One update server: its address text (at most 48 characters, always
// terminated), its port and its address family (1 IPv4, 2 IPv6; any other
// value is kept as it is). A fixed-size value; no lock.
class ServerAddress
{
public:
    static constexpr int32_t TYPE_IPV4 = 1;
    static constexpr int32_t TYPE_IPV6 = 2;
    static constexpr unsigned MAX_IP_LENGTH = 48;

    /// @returns true with the text stored; false (record unchanged) for a
    /// null text or one longer than 48 characters.
    bool setIP(const char* ip);
    const char* getIP() const { return m_szIP; }
    /// @returns true.
    bool setPort(uint16_t port);
    uint16_t getPort() const { return m_nPort; }
    void setType(int32_t type) { m_nType = type; }
    int32_t getType() const { return m_nType; }

    /// Equal: addresses equal but for the case of ASCII letters, equal ports and types.
    bool operator==(const ServerAddress& other) const;

private:
    char m_szIP[MAX_IP_LENGTH + 1] = {};
    uint16_t m_nPort = 1;
    int32_t m_nType = TYPE_IPV4;
};

#endif
