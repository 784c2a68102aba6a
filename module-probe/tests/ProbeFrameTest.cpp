/*
 * Tests the version frame helpers: the fixed request, the checksum, and readVersionReply's result,
 * version and printed diagnostics. readReply captures standard output around one readVersionReply
 * call, so each test can compare the exact text printed. Replies come from SimulatedCameraModule's
 * builders, which set the three version bytes and a matching checksum.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "SimulatedCameraModule.h"
#include "probe_frame.h"

// The camera module's version frame: the request's bytes and the checks of a reply.

namespace
{
using Bytes = std::vector<uint8_t>;

struct ReplyRead
{
    int result;
    int version;
    std::string printed;
};

ReplyRead readReply(const Bytes& reply, int count)
{
    // The version starts at -1, so a failing reply can be seen to leave it untouched.
    ReplyRead read{0, -1, ""};
    CapturedOutput captured;
    read.result = readVersionReply(reply.data(), count, read.version);
    read.printed = captured.text();
    return read;
}

ReplyRead readReply(const Bytes& reply)
{
    return readReply(reply, static_cast<int>(reply.size()));
}
} // namespace

TEST(ProbeFrame, TheRequestAndTheExpectedReplyCarryTheirChecksums)
{
    EXPECT_EQ(Bytes({0xFE, 0x04, 0x01, 0x05, 0x81, 0x09, 0x00, 0x03, 0xFF, 0x96, 0xFF}),
              Bytes(VERSION_REQUEST, VERSION_REQUEST + VERSION_REQUEST_LENGTH));
    // The checksum of the request's first 5 bytes is 0x96, the byte the request carries at index
    // 9.
    EXPECT_EQ(0x96, probeFrameChecksum(VERSION_REQUEST, 5));
    // The reply's checksum covers its first 16 bytes and sits at index 20.
    EXPECT_EQ(EXPECTED_VERSION_REPLY[20], probeFrameChecksum(EXPECTED_VERSION_REPLY, 16));
    EXPECT_EQ("KW4400V", std::string(EXPECTED_VERSION_REPLY + 6, EXPECTED_VERSION_REPLY + 13));
}

TEST(ProbeFrame, TheVersionIsReadFromBytes13To15)
{
    const struct
    {
        Bytes version;
        int expected;
    } cases[] = {
        {{0x01, 0x00, 0x03}, 103}, {{0x02, 0x00, 0x00}, 200}, {{0x01, 0x00, 0x05}, 105},
        {{0x01, 0x00, 0x06}, 106}, {{0x01, 0x09, 0x09}, 199}, {{0xFF, 0xFF, 0xFF}, 28305},
    };
    // The version is hundreds*100 + tens*10 + units, and the bytes need not be digits. For example
    // 0xFF three times gives 25500 + 2550 + 255 = 28305.
    for (const auto& c : cases) {
        const ReplyRead read = readReply(SimulatedCameraModule::versionReply(c.version[0], c.version[1], c.version[2]));
        EXPECT_EQ(1, read.result);
        EXPECT_EQ(c.expected, read.version);
        EXPECT_EQ("version = " + std::to_string(c.expected) + "\n", read.printed);
    }
}

// A mismatch in bytes 0 to 5 prints a line with prefix "1", giving the received and expected
// values in hex, yet the reply passes.
TEST(ProbeFrame, DifferencesInBytes0To5AreReportedAndAccepted)
{
    Bytes reply = SimulatedCameraModule::versionReply(2, 0, 0);
    reply[0] = 0x00;
    reply[3] = 0x11;
    reply[5] = 0xAB;
    // Nor are the identity, bytes 16 to 18 and the checksum examined.
    reply[6] = 'X';
    reply[17] = 0x42;
    // A zeroed checksum byte still yields result 1.
    reply[20] = 0x00;
    const ReplyRead read = readReply(reply);
    EXPECT_EQ(1, read.result);
    EXPECT_EQ(200, read.version);
    EXPECT_EQ("1szRecvData[0]=0,expRecv[0]=fe\n"
              "1szRecvData[3]=11,expRecv[3]=10\n"
              "1szRecvData[5]=ab,expRecv[5]=50\n"
              "version = 200\n",
              read.printed);
}

// The end bytes are checked: byte 19 reports with prefix "2" and byte 21 with prefix "3". Either
// failure returns 0 and leaves the version at -1.
TEST(ProbeFrame, AWrongEndByteFailsTheReply)
{
    Bytes payloadEnd = SimulatedCameraModule::versionReply(2, 0, 0);
    payloadEnd[19] = 0x00;
    ReplyRead read = readReply(payloadEnd);
    EXPECT_EQ(0, read.result);
    EXPECT_EQ(-1, read.version);
    EXPECT_EQ("2szRecvData[19]=0,expRecv[19]=ff\n", read.printed);

    read = readReply(SimulatedCameraModule::wrongEndReply());
    EXPECT_EQ(0, read.result);
    EXPECT_EQ(-1, read.version);
    EXPECT_EQ("3szRecvData[21]=0,expRecv[21]=ff\n", read.printed);
}

TEST(ProbeFrame, AShortReplyPrintsWhatCame)
{
    const Bytes reply = SimulatedCameraModule::shortReply();
    ReplyRead read = readReply(reply);
    EXPECT_EQ(0, read.result);
    EXPECT_EQ(-1, read.version);
    std::string bytes;
    // Each byte is printed as "0x%x " with no zero padding, so 0x04 appears as "0x4".
    for (uint8_t byte : reply) {
        char text[8];
        snprintf(text, sizeof text, "0x%x ", byte);
        bytes += text;
    }
    EXPECT_EQ("UART recv failed,recv len=21\nrecv:" + bytes + "\n", read.printed);
    EXPECT_EQ(0U, read.printed.find("UART recv failed,recv len=21\nrecv:0xfe 0x4 0x2 0x10 0x90 0x50 0x4b "));

    // A count of 0 or -1 prints no bytes at all, only the length that was passed.
    read = readReply(reply, 0);
    EXPECT_EQ("UART recv failed,recv len=0\nrecv:\n", read.printed);
    read = readReply(reply, -1);
    EXPECT_EQ(0, read.result);
    EXPECT_EQ("UART recv failed,recv len=-1\nrecv:\n", read.printed);
}
