#ifndef SYSTEM_INFO_PARSER_SETTINGS_H
#define SYSTEM_INFO_PARSER_SETTINGS_H

#include <string>

#include "core/KwMutex.h"

class NetworkSetting;
class ServerIpSetting;

// Drovask's network and server settings files, read and written as the
// framework's SystemInfoParser reads and writes the machine information
// (its locking within the process, and its whole-file replacement), with a
// mutex of each file kind, taken before a settings object's own list
// mutex. Reads print nothing but reportParseError's text. Lock records and
// the memory history name these call sites "SystemInfoParser", as they
// always have.
class SystemInfoParserSettings
{
public:
    SystemInfoParserSettings() = delete;

    /// @returns true when every required key was found; false when the file
    /// cannot be read or a required key is missing (scalars read before it stay set).
    static bool readNetworkSetting(const std::string& path, NetworkSetting& settings);
    /// @returns true when the file was replaced.
    static bool writeNetworkSetting(const std::string& path, const NetworkSetting& settings);
    /// @returns true when every required key was found; false when the file
    /// cannot be read or a required key is missing (scalars read before it stay set).
    static bool readServerIpSetting(const std::string& path, ServerIpSetting& settings);
    /// @returns true when the file was replaced.
    static bool writeServerIpSetting(const std::string& path, const ServerIpSetting& settings);

    /// Prints "parse param(<key>)error" and a line end.
    static void reportParseError(const std::string& key);

private:
    // Constructed before main in this order, destroyed at exit.
    static KwMutex s_serverSettingMutex;
    static KwMutex s_networkSettingMutex;
};

#endif
