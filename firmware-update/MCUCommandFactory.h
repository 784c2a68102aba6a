#ifndef MCU_COMMAND_FACTORY_H
#define MCU_COMMAND_FACTORY_H

#include "MCUCommand.h"
#include "core/SafePointer.h"

// The two factories of the controller's command set: each makes a fresh
// command object (target 0) from an id and hands it to a safe pointer.

/// @returns the request of that id (20000 to 20009), or an MCUNullReqCommand (id 30000) for any other.
SafePointer<MCUCommand> createCommand(int id);
/// @returns the response of that id; 21009 gives an MCURebootRespCommand (id
/// 21002), and an id without a class an MCUNullRespCommand (id 30001).
SafePointer<MCUCommand> createResponse(int id);

#endif
