#ifndef MCU_STATE_REQ_COMMAND_H
#define MCU_STATE_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20001: asks the target controller for its state (1: in its boot loader).
// It owns only the frame that encode builds.
class MCUStateReqCommand : public MCUCommand
{
public:
    MCUStateReqCommand() : MCUCommand(STATE_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodeAddressed({0x05, 0x01, 0x01}); }
};

#endif
