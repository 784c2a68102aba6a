#ifndef MCU_REBOOT_RESP_COMMAND_H
#define MCU_REBOOT_RESP_COMMAND_H

#include "MCUCommand.h"

// The answer to a reboot or reset; it carries no value, so decode accepts no frame.
class MCURebootRespCommand : public MCUCommand
{
public:
    MCURebootRespCommand() : MCUCommand(REBOOT_RESP) {}
};

#endif
