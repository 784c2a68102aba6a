#ifndef MCU_UPDATE_REQ_COMMAND_H
#define MCU_UPDATE_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20003: asks the target controller whether it is ready to take an image.
// It owns only the frame that encode builds.
class MCUUpdateReqCommand : public MCUCommand
{
public:
    MCUUpdateReqCommand() : MCUCommand(UPDATE_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodeAddressed({0x05, 0x05, 0x01}); }
};

#endif
