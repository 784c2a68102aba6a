#ifndef MCU_ALARM_OFF_REQ_COMMAND_H
#define MCU_ALARM_OFF_REQ_COMMAND_H

#include "MCUCommand.h"

// Request 20008: tells the controller to switch its alarm off.
// It owns only the frame that encode builds.
class MCUAlarmOffReqCommand : public MCUCommand
{
public:
    MCUAlarmOffReqCommand() : MCUCommand(ALARM_OFF_REQ) {}
    /// @returns 1 (the frame is built).
    int encode() override { return encodePayload({0x02, 0x06, 0x01, 0x00}); }
};

#endif
