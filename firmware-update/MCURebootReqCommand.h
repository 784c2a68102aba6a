#ifndef MCU_REBOOT_REQ_COMMAND_H
#define MCU_REBOOT_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20002: tells the controller to reboot; no answer is read.
// It owns only the frame that encode builds.
class MCURebootReqCommand : public MCUCommand
{
public:
    MCURebootReqCommand() : MCUCommand(REBOOT_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodePayload({0x01, 0x10, 0x04, 0x00, 0x0F, 0x00, 0x00}); }
};

#endif
