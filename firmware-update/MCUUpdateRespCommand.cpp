/*
 * Decodes the update answer, inverting its fifth byte: a 0 there gives signal 1.
 */
#include "MCUUpdateRespCommand.h"

int MCUUpdateRespCommand::decode(const uint8_t* frame, int length)
{
    if (!startsWith(frame, length, {FRAME_START, 0x05, 0x06, 0x01}) || length < 5)
        return 0;
    m_nUpdateSignal = frame[4] == 0 ? 1 : 0;
    return 1;
}
