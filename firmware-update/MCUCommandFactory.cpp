/*
 * Maps a command id to a new command object held in a SafePointer. createCommand knows only
 * request ids and createResponse only response ids. Any id the switches do not list, including an
 * id of the other kind, yields the null request or the null response rather than nothing. The ids
 * come from MCUCommand's enum, and each call creates a new object.
 */
#include "MCUCommandFactory.h"

#include "MCUAlarmOffReqCommand.h"
#include "MCUHardwareInfoReqCommand.h"
#include "MCUHardwareInfoRespCommand.h"
#include "MCUNullReqCommand.h"
#include "MCUNullRespCommand.h"
#include "MCURebootReqCommand.h"
#include "MCURebootRespCommand.h"
#include "MCUResetReqCommand.h"
#include "MCUSetToBootReqCommand.h"
#include "MCUStartUploadReqCommand.h"
#include "MCUStartUploadRespCommand.h"
#include "MCUStateReqCommand.h"
#include "MCUStateRespCommand.h"
#include "MCUStopUploadReqCommand.h"
#include "MCUStopUploadRespCommand.h"
#include "MCUUpdateReqCommand.h"
#include "MCUUpdateRespCommand.h"
#include "MCUVersionReqCommand.h"
#include "MCUVersionRespCommand.h"

namespace
{
MCUCommand* newRequest(int id)
{
    switch (id) {
    case MCUCommand::VERSION_REQ:
        return new MCUVersionReqCommand;
    case MCUCommand::STATE_REQ:
        return new MCUStateReqCommand;
    case MCUCommand::REBOOT_REQ:
        return new MCURebootReqCommand;
    case MCUCommand::UPDATE_REQ:
        return new MCUUpdateReqCommand;
    case MCUCommand::START_UPLOAD_REQ:
        return new MCUStartUploadReqCommand;
    case MCUCommand::STOP_UPLOAD_REQ:
        return new MCUStopUploadReqCommand;
    case MCUCommand::HARDWARE_INFO_REQ:
        return new MCUHardwareInfoReqCommand;
    case MCUCommand::SET_TO_BOOT_REQ:
        return new MCUSetToBootReqCommand;
    case MCUCommand::ALARM_OFF_REQ:
        return new MCUAlarmOffReqCommand;
    case MCUCommand::RESET_REQ:
        return new MCUResetReqCommand;
    // Unlisted ids, response ids and NULL_REQ all get the null request, whose encode builds no
    // frame.
    default:
        return new MCUNullReqCommand;
    }
}

MCUCommand* newResponse(int id)
{
    switch (id) {
    case MCUCommand::VERSION_RESP:
        return new MCUVersionRespCommand;
    case MCUCommand::STATE_RESP:
        return new MCUStateRespCommand;
    case MCUCommand::REBOOT_RESP:
    // A reset answer is handled by the same class as a reboot answer.
    case MCUCommand::RESET_RESP:
        return new MCURebootRespCommand;
    case MCUCommand::UPDATE_RESP:
        return new MCUUpdateRespCommand;
    case MCUCommand::START_UPLOAD_RESP:
        return new MCUStartUploadRespCommand;
    case MCUCommand::STOP_UPLOAD_RESP:
        return new MCUStopUploadRespCommand;
    case MCUCommand::HARDWARE_INFO_RESP:
        return new MCUHardwareInfoRespCommand;
    // Unlisted ids, request ids and NULL_RESP all get the null response.
    default:
        return new MCUNullRespCommand;
    }
}
} // namespace

SafePointer<MCUCommand> createCommand(int id)
{
    // Wraps the new object in a SafePointer handle, the form in which commands are held.
    return SafePointer<MCUCommand>(newRequest(id));
}

SafePointer<MCUCommand> createResponse(int id)
{
    return SafePointer<MCUCommand>(newResponse(id));
}
