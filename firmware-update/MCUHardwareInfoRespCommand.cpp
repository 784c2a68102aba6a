/*
 * Decodes the hardware-information answer into hex text.
 */
#include "MCUHardwareInfoRespCommand.h"

#include <cstdio>

namespace
{
constexpr int LENGTH_OFFSET = 3;
constexpr int DATA_OFFSET = 4;
} // namespace

int MCUHardwareInfoRespCommand::decode(const uint8_t* frame, int length)
{
    if (!startsWith(frame, length, {FRAME_START, 0x06, 0x0C}) || length <= LENGTH_OFFSET)
        return 0;
    const int count = frame[LENGTH_OFFSET];
    // Example: a 6-byte frame whose count is 3 needs 4 + 3 = 7 bytes, so it is refused before any
    // byte past its end is read.
    if (DATA_OFFSET + count > length)
        return 0;
    std::string text;
    for (int i = 0; i < count; ++i) {
        char digits[3] = {};
        snprintf(digits, sizeof digits, "%02x", frame[DATA_OFFSET + i]);
        text += digits;
    }
    m_strHardwareInfo = text;
    return 1;
}
