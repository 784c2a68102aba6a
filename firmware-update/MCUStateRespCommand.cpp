/*
 * Decodes the state answer: the byte after its four-byte header is the state.
 */
#include "MCUStateRespCommand.h"

int MCUStateRespCommand::decode(const uint8_t* frame, int length)
{
    if (!startsWith(frame, length, {FRAME_START, 0x05, 0x02, 0x01}) || length < 5)
        return 0;
    m_nState = frame[4];
    return 1;
}
