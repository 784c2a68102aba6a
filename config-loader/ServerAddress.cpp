/*
 * Stores and compares one server record; setIP copies the text together with its terminator into
 * the fixed buffer.
 */
#include "ServerAddress.h"

#include <strings.h>

#include <cstring>

bool ServerAddress::setIP(const char* ip)
{
    if (ip == nullptr)
        return false;
    const size_t length = strlen(ip);
    // A 48-character text fills all 49 bytes with its terminator; 49 characters are refused.
    if (length > MAX_IP_LENGTH)
        return false;
    memcpy(m_szIP, ip, length + 1);
    return true;
}

bool ServerAddress::setPort(uint16_t port)
{
    m_nPort = port;
    return true;
}

bool ServerAddress::operator==(const ServerAddress& other) const
{
    // The programs never change libc's locale: strcasecmp folds ASCII letters only.
    return strcasecmp(m_szIP, other.m_szIP) == 0 && m_nPort == other.m_nPort && m_nType == other.m_nType;
}
