#ifndef MCU_SET_TO_BOOT_REQ_COMMAND_H
#define MCU_SET_TO_BOOT_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20007: tells the target controller to enter its boot loader.
// It owns only the frame that encode builds.
class MCUSetToBootReqCommand : public MCUCommand
{
public:
    MCUSetToBootReqCommand() : MCUCommand(SET_TO_BOOT_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodeAddressed({0x05, 0x03, 0x01}); }
};

#endif
