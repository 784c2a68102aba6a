#ifndef MCU_VERSION_REQ_COMMAND_H
#define MCU_VERSION_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20000: asks the target controller for its firmware version.
// It owns only the frame that encode builds.
class MCUVersionReqCommand : public MCUCommand
{
public:
    MCUVersionReqCommand() : MCUCommand(VERSION_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodeAddressed({0x06, 0x01, 0x01}); }
};

#endif
