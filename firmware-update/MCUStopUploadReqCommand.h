#ifndef MCU_STOP_UPLOAD_REQ_COMMAND_H
#define MCU_STOP_UPLOAD_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20005: tells the controller to stop its uploads, which keeps the line quiet.
// It owns only the frame that encode builds.
class MCUStopUploadReqCommand : public MCUCommand
{
public:
    MCUStopUploadReqCommand() : MCUCommand(STOP_UPLOAD_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodePayload({0x05, 0x07, 0x01, 0x00}); }
};

#endif
