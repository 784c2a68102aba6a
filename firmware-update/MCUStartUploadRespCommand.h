#ifndef MCU_START_UPLOAD_RESP_COMMAND_H
#define MCU_START_UPLOAD_RESP_COMMAND_H

#include "MCUCommand.h"

// The answer to start-upload; it carries no value, so decode accepts no frame.
class MCUStartUploadRespCommand : public MCUCommand
{
public:
    MCUStartUploadRespCommand() : MCUCommand(START_UPLOAD_RESP) {}
};

#endif
