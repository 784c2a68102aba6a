#ifndef MCU_UPDATE_RESP_COMMAND_H
#define MCU_UPDATE_RESP_COMMAND_H

#include "MCUCommand.h"

// Response 21003: whether the controller is ready for an image, frame
// FE 05 06 01 x; the update signal is 1 when x is 0, else 0.
class MCUUpdateRespCommand : public MCUCommand
{
public:
    MCUUpdateRespCommand() : MCUCommand(UPDATE_RESP) {}
    /// @returns 1 and takes the signal when the frame holds the update answer, else 0.
    int decode(const uint8_t* frame, int length) override;
    uint8_t getUpdateSignal() const { return m_nUpdateSignal; }

private:
    uint8_t m_nUpdateSignal = 0;
};

#endif
