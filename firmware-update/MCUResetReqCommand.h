#ifndef MCU_RESET_REQ_COMMAND_H
#define MCU_RESET_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20009: tells the controller to reset; no answer is read.
// It owns only the frame that encode builds.
class MCUResetReqCommand : public MCUCommand
{
public:
    MCUResetReqCommand() : MCUCommand(RESET_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodePayload({0x01, 0x10, 0x04, 0x00, 0x29, 0x00, 0x00}); }
};

#endif
