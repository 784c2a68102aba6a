/*
 * Decodes the version answer: after the four-byte prefix, bytes 4, 5 and 6 become major, minor and
 * patch.
 */
#include "MCUVersionRespCommand.h"

int MCUVersionRespCommand::decode(const uint8_t* frame, int length)
{
    if (!startsWith(frame, length, {FRAME_START, 0x06, 0x02, 0x03}) || length < 7)
        return 0;
    m_version.m_nMajor = frame[4];
    m_version.m_nMinor = frame[5];
    m_version.m_nPatch = frame[6];
    m_strVersion = m_version.text();
    return 1;
}
