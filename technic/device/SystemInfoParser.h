#ifndef SYSTEM_INFO_PARSER_H
#define SYSTEM_INFO_PARSER_H

#include <string>

#include "core/KwMutex.h"

class MachineInfo;
class NetworkSetting;
class ServerIpSetting;

// Reading and writing of the machine information (machineinfo.ini) and of
// the network and server settings files, each a property file (Property).
// Static operations only; the caller names the file.
//
// One class-wide mutex per file kind serialises that kind's reads and writes
// among the threads of one process (nothing guards a file against other
// processes); a settings object's own list mutex is taken after it. A writer
// builds a new property list, sets every key it knows and replaces the file
// whole (AtomicFileWriter): keys the file held before are gone, and a failed
// write leaves the old file. Reads print nothing but reportParseError's text.
//
// The machine-information operations live in the framework library, which
// Siltane and Drovask link; the network and server operations are Drovask's
// own (config-loader).
class SystemInfoParser
{
public:
    SystemInfoParser() = delete;

    /// Reads DeviceType and the twelve texts; for a repeated key the first
    /// counts, other keys are ignored. @returns true when all thirteen were
    /// found; false when the file cannot be read or at the first missing key
    /// (the fields read before it keep their new values, the later ones their old).
    static bool readSystemInfo(const std::string& path, MachineInfo& info);
    /// Writes exactly the thirteen lines, DeviceType first.
    /// @returns true when the file was replaced.
    static bool writeSystemInfo(const std::string& path, const MachineInfo& info);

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
    static KwMutex s_machineInfoMutex;
};

#endif
