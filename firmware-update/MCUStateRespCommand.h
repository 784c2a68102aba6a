#ifndef MCU_STATE_RESP_COMMAND_H
#define MCU_STATE_RESP_COMMAND_H

#include "MCUCommand.h"

// Response 21001: the controller's state, frame FE 05 02 01 s.
class MCUStateRespCommand : public MCUCommand
{
public:
    MCUStateRespCommand() : MCUCommand(STATE_RESP) {}
    /// @returns 1 and takes the state when the frame holds the state answer, else 0.
    int decode(const uint8_t* frame, int length) override;
    int getState() const { return m_nState; }

private:
    int m_nState = 0;
};

#endif
