#include "probe_frame.h"

#include <cstdio>

namespace
{
constexpr int HEADER_LENGTH = 4; // FE 04, the direction, the payload length
// The reply's bytes 0 to 5 are reported when they differ, nothing more.
constexpr int TOLERATED_END = 6;
constexpr int PAYLOAD_END_AT = 19;
constexpr int FRAME_END_AT = 21;
constexpr uint8_t END_BYTE = 0xFF;
constexpr int HUNDREDS_AT = 13;
constexpr int TENS_AT = 14;
constexpr int UNITS_AT = 15;

void printReceiveFailure(const uint8_t* reply, int count)
{
    printf("UART recv failed,recv len=%d\n", count);
    printf("recv:");
    for (int i = 0; i < count; ++i)
        printf("0x%x ", reply[i]);
    printf("\n");
}

/// @returns whether the byte at offset is the frame's FF; prints the mismatch with its tag when not.
bool endByteHolds(const uint8_t* reply, int offset, char tag)
{
    if (reply[offset] == END_BYTE)
        return true;
    printf("%cszRecvData[%d]=%x,expRecv[%d]=%x\n", tag, offset, reply[offset], offset, END_BYTE);
    return false;
}
} // namespace

const uint8_t VERSION_REQUEST[VERSION_REQUEST_LENGTH] = {0xFE, 0x04, 0x01, 0x05, 0x81, 0x09,
                                                         0x00, 0x03, 0xFF, 0x96, 0xFF};

const uint8_t EXPECTED_VERSION_REPLY[VERSION_REPLY_LENGTH] = {
    0xFE, 0x04, 0x02, 0x10, 0x90, 0x50, 'K', 'W', '4', '4', '0', '0', 'V', 0x01, 0x00, 0x03, 0x01, 0x00, 0x01, 0xFF,
    0xBB, // the checksum of bytes 1 to 19
    0xFF};

uint8_t probeFrameChecksum(const uint8_t* frame, size_t payloadLength)
{
    unsigned sum = 0;
    for (size_t i = 1; i < HEADER_LENGTH + payloadLength; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(sum);
}

int readVersionReply(const uint8_t* reply, int count, int& version)
{
    if (count < VERSION_REPLY_LENGTH) {
        printReceiveFailure(reply, count);
        return 0;
    }
    for (int i = 0; i < TOLERATED_END; ++i) {
        if (reply[i] != EXPECTED_VERSION_REPLY[i])
            printf("1szRecvData[%d]=%x,expRecv[%d]=%x\n", i, reply[i], i, EXPECTED_VERSION_REPLY[i]);
    }
    if (!endByteHolds(reply, PAYLOAD_END_AT, '2') || !endByteHolds(reply, FRAME_END_AT, '3'))
        return 0;
    version = reply[HUNDREDS_AT] * 100 + reply[TENS_AT] * 10 + reply[UNITS_AT];
    printf("version = %d\n", version);
    return 1;
}
