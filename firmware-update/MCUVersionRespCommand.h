#ifndef MCU_VERSION_RESP_COMMAND_H
#define MCU_VERSION_RESP_COMMAND_H

#include <string>

#include "FirmwareVersion.h"
#include "MCUCommand.h"

// Response 21000: the controller's firmware version, frame FE 06 02 03 a b c.
// The version text is a, b and c in decimal written one after another, so
// different triples may give the same text: comparisons take the triple.
class MCUVersionRespCommand : public MCUCommand
{
public:
    MCUVersionRespCommand() : MCUCommand(VERSION_RESP) {}
    /// @returns 1 and takes the version when the frame holds the version answer, else 0.
    int decode(const uint8_t* frame, int length) override;
    const std::string& getVersion() const { return m_strVersion; }
    /// The version as the triple (a, b, c).
    const FirmwareVersion& getFirmwareVersion() const { return m_version; }

private:
    std::string m_strVersion;
    FirmwareVersion m_version;
};

#endif
