#ifndef MCU_HARDWARE_INFO_REQ_COMMAND_H
#define MCU_HARDWARE_INFO_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20006: asks the target controller for its hardware information.
// It owns only the frame that encode builds.
class MCUHardwareInfoReqCommand : public MCUCommand
{
public:
    MCUHardwareInfoReqCommand() : MCUCommand(HARDWARE_INFO_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodeAddressed({0x06, 0x0B, 0x01}); }
};

#endif
