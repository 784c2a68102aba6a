#ifndef MCU_NULL_RESP_COMMAND_H
#define MCU_NULL_RESP_COMMAND_H

#include "MCUCommand.h"

// Stands for a response id that has no class: decode accepts no frame.
class MCUNullRespCommand : public MCUCommand
{
public:
    MCUNullRespCommand() : MCUCommand(NULL_RESP) {}
};

#endif
