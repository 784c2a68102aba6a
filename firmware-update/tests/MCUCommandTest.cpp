/*
 * Tests the controller command classes. createCommand must give each request id its class and
 * exact encoded frame per target, and unknown ids a null request that cannot encode.
 * createResponse must map response ids to their classes. decode must accept a frame only when its
 * leading bytes and claimed length fit, and keep the old value when it rejects. The helpers copy
 * an encoded frame out, decode through a fresh factory response, and check an object's dynamic
 * class; the last tests pin buildFrame, checksum and SafePointer's checked cast.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MCUAlarmOffReqCommand.h"
#include "MCUCommandFactory.h"
#include "MCUHardwareInfoReqCommand.h"
#include "MCUHardwareInfoRespCommand.h"
#include "MCUNullReqCommand.h"
#include "MCUNullRespCommand.h"
#include "MCURebootReqCommand.h"
#include "MCURebootRespCommand.h"
#include "MCUResetReqCommand.h"
#include "MCUSetToBootReqCommand.h"
#include "MCUStartUploadReqCommand.h"
#include "MCUStartUploadRespCommand.h"
#include "MCUStateReqCommand.h"
#include "MCUStateRespCommand.h"
#include "MCUStopUploadReqCommand.h"
#include "MCUStopUploadRespCommand.h"
#include "MCUUpdateReqCommand.h"
#include "MCUUpdateRespCommand.h"
#include "MCUVersionReqCommand.h"
#include "MCUVersionRespCommand.h"
#include "McuRequestFrames.h"
#include "core/KwRuntimeError.h"
#include "core/SafePointer.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// Copies getLength bytes from the command's buffer; a null buffer (before encode, or after a
// failed one) gives an empty vector instead of a read through null.
Bytes frameOf(SafePointer<MCUCommand>& command)
{
    const uint8_t* buffer = command->getBuffer();
    return buffer == nullptr ? Bytes() : Bytes(buffer, buffer + command->getLength());
}

// A fresh response for each frame, so no earlier decode's state bears on the 1 or 0 returned.
int decodeAs(int responseId, const Bytes& frame)
{
    SafePointer<MCUCommand> response = createResponse(responseId);
    return response->decode(frame.data(), static_cast<int>(frame.size()));
}

// True when the pointed-to object is Concrete or derived from it, tested with dynamic_cast on the
// raw pointer that operator-> yields.
template <class Concrete>
bool isA(SafePointer<MCUCommand>& command)
{
    return dynamic_cast<Concrete*>(command.operator->()) != nullptr;
}
} // namespace

TEST(MCUCommandTest, EveryRequestEncodesItsLiteralFrameForEachTarget)
{
    // Each table entry holds a request id, a target and the exact bytes that request must encode
    // to for that target.
    for (const McuRequestFrame& expected : allMcuRequestFrames()) {
        SafePointer<MCUCommand> request = createCommand(expected.id);
        // A new request starts with target 0 and no buffer; only encode builds the frame.
        EXPECT_EQ(0, request->getTarget());
        EXPECT_EQ(nullptr, request->getBuffer());
        request->setTarget(expected.target);
        ASSERT_EQ(1, request->encode()) << expected.id;
        EXPECT_EQ(expected.frame, frameOf(request)) << expected.id << " target " << expected.target;
        EXPECT_EQ(static_cast<int>(expected.frame.size()), request->getLength());
        EXPECT_EQ(expected.id, request->getId());
    }
}

TEST(MCUCommandTest, RequestFactoryMakesTheClassOfEachId)
{
    // Index i holds id 20000 + i, so the expectations below follow the ids in order.
    SafePointer<MCUCommand> commands[] = {
        createCommand(20000), createCommand(20001), createCommand(20002), createCommand(20003),
        createCommand(20004), createCommand(20005), createCommand(20006), createCommand(20007),
        createCommand(20008), createCommand(20009),
    };
    EXPECT_TRUE(isA<MCUVersionReqCommand>(commands[0]));
    EXPECT_TRUE(isA<MCUStateReqCommand>(commands[1]));
    EXPECT_TRUE(isA<MCURebootReqCommand>(commands[2]));
    EXPECT_TRUE(isA<MCUUpdateReqCommand>(commands[3]));
    EXPECT_TRUE(isA<MCUStartUploadReqCommand>(commands[4]));
    EXPECT_TRUE(isA<MCUStopUploadReqCommand>(commands[5]));
    EXPECT_TRUE(isA<MCUHardwareInfoReqCommand>(commands[6]));
    EXPECT_TRUE(isA<MCUSetToBootReqCommand>(commands[7]));
    EXPECT_TRUE(isA<MCUAlarmOffReqCommand>(commands[8]));
    EXPECT_TRUE(isA<MCUResetReqCommand>(commands[9]));
}

TEST(MCUCommandTest, UnknownRequestIdsMakeANullRequestThatCannotEncode)
{
    // Ids on either side of 20000..20009, plus 0 and -1, all fall to the null request with id
    // 30000.
    for (int id : {19999, 20010, 21000, 0, -1}) {
        SafePointer<MCUCommand> request = createCommand(id);
        EXPECT_TRUE(isA<MCUNullReqCommand>(request)) << id;
        EXPECT_EQ(30000, request->getId());
        EXPECT_EQ(0, request->encode());
        EXPECT_EQ(nullptr, request->getBuffer());
        EXPECT_EQ(0, request->getLength());
    }
}

TEST(MCUCommandTest, ResponseFactoryMakesTheClassOfEachId)
{
    struct Case
    {
        int askedFor;
        int id;
    };
    // Asked-for id, then the id the object reports: 21000 to 21006 keep theirs, 21009 gives a
    // reboot response reporting 21002, and 21007, 21008 and the request id 20000 give the null
    // response with id 30001.
    const Case cases[] = {{21000, 21000}, {21001, 21001}, {21002, 21002}, {21003, 21003}, {21004, 21004},
                          {21005, 21005}, {21006, 21006}, {21009, 21002}, {21007, 30001}, {21008, 30001},
                          {20000, 30001}};
    for (const Case& made : cases) {
        SafePointer<MCUCommand> response = createResponse(made.askedFor);
        EXPECT_EQ(made.id, response->getId()) << made.askedFor;
        // No response class encodes, whatever its id.
        EXPECT_EQ(0, response->encode()) << made.askedFor;
    }
    SafePointer<MCUCommand> reset = createResponse(21009);
    EXPECT_TRUE(isA<MCURebootRespCommand>(reset));
    SafePointer<MCUCommand> other = createResponse(21007);
    EXPECT_TRUE(isA<MCUNullRespCommand>(other));
    SafePointer<MCUCommand> start = createResponse(21004);
    EXPECT_TRUE(isA<MCUStartUploadRespCommand>(start));
    SafePointer<MCUCommand> stop = createResponse(21005);
    EXPECT_TRUE(isA<MCUStopUploadRespCommand>(stop));
}

TEST(MCUCommandTest, DecodeAcceptsOnlyTheLeadingBytesOfItsResponse)
{
    struct Case
    {
        int responseId;
        Bytes frame;
        int accepted;
    };
    // The first case has checksum byte 0x00 and is still accepted: decode looks at the start byte
    // and the bytes after it, not at the checksum. The second differs only in byte 3 (0x02 for
    // 0x01) and is rejected. The 21002, 21004, 21005 and 21007 responses accept none of the frames
    // given them.
    const Case cases[] = {
        {21001, {0xFE, 0x05, 0x02, 0x01, 0x07, 0x00, 0xFF}, 1}, // wrong checksum goes unnoticed
        {21001, {0xFE, 0x05, 0x02, 0x02, 0x07, 0x0F, 0xFF}, 0},
        {21001, {0xFE, 0x05, 0x02, 0x01}, 0}, // no state byte
        {21003, {0xFE, 0x05, 0x06, 0x01, 0x00, 0x0C, 0xFF}, 1},
        {21003, {0xFD, 0x05, 0x06, 0x01, 0x00, 0x0C, 0xFF}, 0},
        {21000, {0xFE, 0x06, 0x02, 0x03, 0x01, 0x02, 0x0A, 0x18, 0xFF}, 1},
        {21000, {0xFE, 0x06, 0x02, 0x03, 0x01, 0x02}, 0}, // a version byte missing
        {21000, {0xFE, 0x06, 0x02, 0x04, 0x01, 0x02, 0x0A, 0x19, 0xFF}, 0},
        {21006, {0xFE, 0x06, 0x0C, 0x02, 0x0A, 0x1B, 0x39, 0xFF}, 1},
        {21006, {0xFE, 0x06, 0x0C, 0x00, 0x12, 0xFF}, 1},
        {21006, {0xFE, 0x06, 0x0B, 0x00, 0x11, 0xFF}, 0},
        {21006, {0xFE, 0x06, 0x0C, 0x05, 0x0A, 0x1B, 0xFF}, 0}, // claims more than the frame holds
        {21006, {0xFE, 0x06, 0x0C}, 0},
        {21002, {0xFE, 0x01, 0x10, 0x04, 0x00, 0x0F, 0x00, 0x00, 0x24, 0xFF}, 0},
        {21004, {0xFE, 0x05, 0x09, 0x01, 0x00, 0x0F, 0xFF}, 0},
        {21005, {0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0xFF}, 0},
        {21007, {0xFE, 0x05, 0x02, 0x01, 0x07, 0x0F, 0xFF}, 0},
    };
    for (const Case& frame : cases)
        EXPECT_EQ(frame.accepted, decodeAs(frame.responseId, frame.frame)) << frame.responseId;
}

TEST(MCUCommandTest, DecodeOfAMissingFrameFails)
{
    // A null frame with a nonzero length is refused by each response kind listed.
    for (int id : {21000, 21001, 21003, 21006, 21002}) {
        SafePointer<MCUCommand> response = createResponse(id);
        EXPECT_EQ(0, response->decode(nullptr, 8)) << id;
    }
}

TEST(MCUCommandTest, StateAndUpdateSignalAreTakenFromByteFour)
{
    MCUStateRespCommand state;
    const Bytes stateFrame{0xFE, 0x05, 0x02, 0x01, 0x07, 0x00, 0xFF};
    ASSERT_EQ(1, state.decode(stateFrame.data(), static_cast<int>(stateFrame.size())));
    EXPECT_EQ(7, state.getState());

    MCUUpdateRespCommand update;
    // Byte four 0x00 gives signal 1; 0x02, 0x01 and 0xFF all give 0.
    const std::pair<uint8_t, uint8_t> signals[] = {{0x00, 1}, {0x02, 0}, {0x01, 0}, {0xFF, 0}};
    for (const auto& [byte, signal] : signals) {
        // The checksum byte 0x0C + byte wraps in uint8_t, so byte 0xFF gives 0x0B.
        const Bytes frame{0xFE, 0x05, 0x06, 0x01, byte, static_cast<uint8_t>(0x0C + byte), 0xFF};
        ASSERT_EQ(1, update.decode(frame.data(), static_cast<int>(frame.size())));
        EXPECT_EQ(signal, update.getUpdateSignal()) << int(byte);
    }
}

TEST(MCUCommandTest, VersionTextIsTheThreeBytesInDecimal)
{
    struct Case
    {
        Bytes versionBytes;
        const char* text;
    };
    // The text joins each byte in decimal: 01 02 0A gives "1" "2" "10" = "1210", and 0C 01 00
    // gives "12" "1" "0", also "1210".
    const Case cases[] = {
        {{0x01, 0x02, 0x0A}, "1210"}, {{0x01, 0x02, 0x03}, "123"}, {{0x0C, 0x01, 0x00}, "1210"},
        {{0xFF, 0x80, 0x00}, "2551280"}, // unsigned on every build
    };
    for (const Case& version : cases) {
        Bytes frame{0xFE, 0x06, 0x02, 0x03};
        frame.insert(frame.end(), version.versionBytes.begin(), version.versionBytes.end());
        frame.insert(frame.end(), {0x00, 0xFF});
        MCUVersionRespCommand response;
        ASSERT_EQ(1, response.decode(frame.data(), static_cast<int>(frame.size())));
        EXPECT_EQ(version.text, response.getVersion());
        // The triple keeps apart what the text runs together.
        const FirmwareVersion& triple = response.getFirmwareVersion();
        // Major, minor and patch are bytes 4, 5 and 6 in frame order.
        EXPECT_EQ(version.versionBytes, (Bytes{triple.m_nMajor, triple.m_nMinor, triple.m_nPatch}));
    }
}

TEST(MCUCommandTest, HardwareInformationIsTheDataBytesInLowerCaseHex)
{
    struct Case
    {
        Bytes frame;
        const char* text;
    };
    // Byte 3 is the count n and bytes 4 to 3 + n are printed as two hex digits each. In the first
    // case 0A 1B gives "0a1b" and 0x39 is not read. Had n been 5 in a 7-byte frame, 4 + 5 = 9
    // would pass the end and decode would fail.
    const Case cases[] = {
        {{0xFE, 0x06, 0x0C, 0x02, 0x0A, 0x1B, 0x39, 0xFF}, "0a1b"},
        {{0xFE, 0x06, 0x0C, 0x00, 0x12, 0xFF}, ""},
        {{0xFE, 0x06, 0x0C, 0x03, 0xAB, 0xCD, 0xEF, 0xFF}, "abcdef"}, // all n bytes, the frame's last included
        // n bytes that reach exactly the frame's end (its end byte among them) are all there.
        {{0xFE, 0x06, 0x0C, 0x04, 0xAB, 0xCD, 0xEF, 0xFF}, "abcdefff"},
        {{0xFE, 0x06, 0x0C, 0x01, 0x5A}, "5a"},
    };
    // The five-byte frame with no checksum or end byte still decodes, since its one data byte is
    // present.
    for (const Case& info : cases) {
        MCUHardwareInfoRespCommand response;
        ASSERT_EQ(1, response.decode(info.frame.data(), static_cast<int>(info.frame.size())));
        EXPECT_EQ(info.text, response.getHardwareInfo());
    }
}

TEST(MCUCommandTest, ARejectedFrameLeavesTheValueAsItWas)
{
    MCUHardwareInfoRespCommand info;
    const Bytes good{0xFE, 0x06, 0x0C, 0x01, 0x5A, 0x6D, 0xFF};
    // Claims 9 data bytes but the frame holds only 7 bytes in all, so decode must fail.
    const Bytes overlong{0xFE, 0x06, 0x0C, 0x09, 0x01, 0x02, 0xFF};
    ASSERT_EQ(1, info.decode(good.data(), static_cast<int>(good.size())));
    EXPECT_EQ(0, info.decode(overlong.data(), static_cast<int>(overlong.size())));
    EXPECT_EQ("5a", info.getHardwareInfo());

    MCUStateRespCommand state;
    const Bytes stateFrame{0xFE, 0x05, 0x02, 0x01, 0x03, 0x0B, 0xFF};
    // A start byte and length that fit, but byte 2 is 0x07 where the state response has 0x02, so
    // it is rejected.
    const Bytes other{0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0xFF};
    ASSERT_EQ(1, state.decode(stateFrame.data(), static_cast<int>(stateFrame.size())));
    EXPECT_EQ(0, state.decode(other.data(), static_cast<int>(other.size())));
    EXPECT_EQ(3, state.getState());
}

TEST(MCUCommandTest, BuildFrameWrapsAnyPayload)
{
    MCUNullReqCommand command;
    // A null payload fails and leaves the buffer unset.
    EXPECT_EQ(0, command.buildFrame(nullptr, 4));
    EXPECT_EQ(nullptr, command.getBuffer());
    const uint8_t payload[] = {0xFF, 0xFF, 0x03};
    ASSERT_EQ(1, command.buildFrame(payload, 3));
    // The frame is FE, the payload, the checksum's low byte, then FF: FF + FF + 03 = 0x201, whose
    // low byte is 0x01.
    EXPECT_EQ((Bytes{0xFE, 0xFF, 0xFF, 0x03, 0x01, 0xFF}), Bytes(command.getBuffer(), command.getBuffer() + 6));
}

TEST(MCUCommandTest, ChecksumIsTheWholeSum)
{
    const uint8_t bytes[] = {0xFF, 0xFF, 0x03};
    // The sum is not cut to a byte: 0xFF + 0xFF + 0x03 = 0x201. Zero or negative length and a null
    // pointer give 0.
    EXPECT_EQ(0x201U, MCUCommand::checksum(bytes, 3));
    EXPECT_EQ(0U, MCUCommand::checksum(bytes, 0));
    EXPECT_EQ(0U, MCUCommand::checksum(bytes, -1));
    EXPECT_EQ(0U, MCUCommand::checksum(nullptr, 3));
}

TEST(MCUCommandTest, ADecodedResponseIsReachedByTheCheckedCast)
{
    SafePointer<MCUCommand> response = createResponse(21006);
    const Bytes frame{0xFE, 0x06, 0x0C, 0x01, 0x77, 0x8A, 0xFF};
    ASSERT_EQ(1, response->decode(frame.data(), static_cast<int>(frame.size())));
    // Constructing a SafePointer of the derived type from the base pointer casts it; the object is
    // a hardware information response, so it succeeds.
    const SafePointer<MCUHardwareInfoRespCommand> info(response);
    EXPECT_EQ("77", info->getHardwareInfo());

    SafePointer<MCUCommand> state = createResponse(21001);
    try {
        // The state response is not a hardware information response, so the construction throws
        // KwRuntimeError. The message is compared verbatim and names the pointer's declared type
        // and the target type in the form typeid gives.
        const SafePointer<MCUHardwareInfoRespCommand> wrong(state);
        FAIL() << "the cast went through";
    } catch (const KwRuntimeError& error) {
        EXPECT_STREQ("can't dynmic_cast!,src type is(10MCUCommand),dest type is(26MCUHardwareInfoRespCommand)",
                     error.what());
    }
}
