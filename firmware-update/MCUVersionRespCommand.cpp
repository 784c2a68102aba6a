#include "MCUVersionRespCommand.h"

#include <cstdio>

int MCUVersionRespCommand::decode(const uint8_t* frame, int length)
{
    if (!startsWith(frame, length, {FRAME_START, 0x06, 0x02, 0x03}) || length < 7)
        return 0;
    char text[16] = {};
    snprintf(text, sizeof text, "%d%d%d", frame[4], frame[5], frame[6]);
    m_strVersion = text;
    return 1;
}
