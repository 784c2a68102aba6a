#ifndef MCU_NULL_REQ_COMMAND_H
#define MCU_NULL_REQ_COMMAND_H

#include "MCUCommand.h"

// Stands for a request id without an encoder: it has no frame, so encode returns 0.
class MCUNullReqCommand : public MCUCommand
{
public:
    MCUNullReqCommand() : MCUCommand(NULL_REQ) {}
};

#endif
