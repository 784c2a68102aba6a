#ifndef MCU_START_UPLOAD_REQ_COMMAND_H
#define MCU_START_UPLOAD_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20004: tells the controller that uploads may start again.
// It owns only the frame that encode builds.
class MCUStartUploadReqCommand : public MCUCommand
{
public:
    MCUStartUploadReqCommand() : MCUCommand(START_UPLOAD_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodePayload({0x05, 0x09, 0x01, 0x00}); }
};

#endif
