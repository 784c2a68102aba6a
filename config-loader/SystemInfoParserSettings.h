#ifndef SYSTEM_INFO_PARSER_SETTINGS_H
#define SYSTEM_INFO_PARSER_SETTINGS_H

#include <string>

#include "core/KwMutex.h"

class NetworkSetting;
class ServerIpSetting;

// Reading and writing of the network and server settings files, each a
// property file (Property): Drovask's part of the system information, beside
// the framework's machine information (SystemInfoParser). Static operations
// only; the caller names the file. Lock records and the memory history name
// these call sites "SystemInfoParser", as they always have.
//
// One class-wide mutex per file kind serialises that kind's reads and writes
// among the threads of one process (nothing guards a file against other
// processes); a settings object's own list mutex is taken after it. A writer
// builds a new property list, sets every key it knows and replaces the file
// whole (AtomicFileWriter): keys the file held before are gone, and a failed
// write leaves the old file. Reads print nothing but reportParseError's text.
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
