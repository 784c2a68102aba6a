#ifndef MCU_STOP_UPLOAD_RESP_COMMAND_H
#define MCU_STOP_UPLOAD_RESP_COMMAND_H

#include "MCUCommand.h"

// The answer to stop-upload; it carries no value, so decode accepts no frame.
class MCUStopUploadRespCommand : public MCUCommand
{
public:
    MCUStopUploadRespCommand() : MCUCommand(STOP_UPLOAD_RESP) {}
};

#endif
