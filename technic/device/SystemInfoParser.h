#ifndef SYSTEM_INFO_PARSER_H
#define SYSTEM_INFO_PARSER_H

#include <string>

#include "core/KwMutex.h"

class MachineInfo;

// Reading and writing of the machine information (machineinfo.ini), a
// property file (Property). Static operations only; the caller names the
// file. (Drovask's network and server settings files are read and written
// by its own SystemInfoParserSettings, in config-loader.)
//
// One class-wide mutex serialises the reads and writes among the threads of
// one process (nothing guards the file against other processes). A writer
// builds a new property list, sets every key it knows and replaces the file
// whole (AtomicFileWriter): keys the file held before are gone, and a failed
// write leaves the old file. Nothing is printed.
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

private:
    static KwMutex s_machineInfoMutex;
};

#endif
