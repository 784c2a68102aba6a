#ifndef MCU_HARDWARE_INFO_RESP_COMMAND_H
#define MCU_HARDWARE_INFO_RESP_COMMAND_H

#include <string>

#include "MCUCommand.h"

// Response 21006: the controller's hardware information, frame
// FE 06 0C n d1 ... dn; the text is each d as two lower-case hex digits.
class MCUHardwareInfoRespCommand : public MCUCommand
{
public:
    MCUHardwareInfoRespCommand() : MCUCommand(HARDWARE_INFO_RESP) {}
    /// @returns 1 and takes the text when the frame holds the answer with all
    /// n bytes; 0 otherwise, also when n claims more bytes than the frame holds.
    int decode(const uint8_t* frame, int length) override;
    const std::string& getHardwareInfo() const { return m_strHardwareInfo; }

private:
    std::string m_strHardwareInfo;
};

#endif
