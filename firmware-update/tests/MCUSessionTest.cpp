/*
 * Checks the serial session classes against a simulated peer on a pseudo-terminal. It covers the
 * exact bytes each request puts on the line, and how receiveResponse hunts for the wanted frame
 * past noise, other answers and over-long frames. It also covers how read time-outs bound that
 * hunt and clearInput, and how request/answer exchanges fill in their values. The fixture points
 * the note log at a scoped folder and opens the session on the peer's port with a one-second
 * time-out, so each test starts with a fresh log. CapturedOutput scopes either silence standard
 * output or collect it, so printed traces can be compared with what the note log holds.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CapturedOutput.h"
#include "ControllerStandIn.h"
#include "MCUCommand.h"
#include "MCUController.h"
#include "MCUHardwareInfoRespCommand.h"
#include "MCUSessionControler.h"
#include "MCUStateRespCommand.h"
#include "McuRequestFrames.h"
#include "NoteLog.h"
#include "ScopedTempDir.h"
#include "SerialPeer.h"
#include "TestFiles.h"
#include "ThreadInterrupter.h"
#include "core/SafePointer.h"

// The session and its protocol against a simulated controller on a
// pseudo-terminal; the platform layer answers the line status.

namespace
{
using Bytes = std::vector<uint8_t>;

// Answers of the stand-in controller, by request kind.
const Bytes VERSION_ANSWER{0xFE, 0x06, 0x02, 0x03, 0x01, 0x02, 0x0A, 0x18, 0xFF};
const Bytes STATE_ANSWER{0xFE, 0x05, 0x02, 0x01, 0x01, 0x09, 0xFF};
const Bytes UPDATE_ANSWER{0xFE, 0x05, 0x06, 0x01, 0x00, 0x0C, 0xFF};
const Bytes HARDWARE_ANSWER{0xFE, 0x06, 0x0C, 0x02, 0x0A, 0x1B, 0x39, 0xFF};
// What the controller says to a stop-upload: no answer that the tool asks for.
const Bytes STOP_UPLOAD_ANSWER{0xFE, 0x05, 0x08, 0x01, 0x00, 0x0E, 0xFF};

// Members are destroyed in reverse order, so the session goes first, then the peer's port, then
// the folder holding the log.
class MCUSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so no test runs without its own
        // folder.
        ASSERT_FALSE(m_folder.path().empty());
        // This is set before open, so the line-settings note that open writes lands in this test's
        // log.
        setNoteLogPath(m_folder.file("MCUUpdateNote.log"));
        m_controler.setDeviceName(m_peer.portPath());
        m_controler.setSerialParams(115200, 8, 0, 0);
        // With one second per read, the silence tests below expect one read's wait to fall between
        // 900 and 1800 ms.
        m_controler.setTimeout(1);
        // Only standard output is silenced here; the note log still receives what open writes.
        CapturedOutput quiet;
        ASSERT_EQ(1, m_controler.open());
    }

    std::string noteLog() const { return readBytes(m_folder.file("MCUUpdateNote.log")); }

    /// receiveResponse with its printed output.
    int receive(SafePointer<MCUCommand>& out, int responseId, std::string& printed)
    {
        // The capture starts before the call and is read right after it, so only this call's
        // output is returned.
        CapturedOutput captured;
        const int result = m_controler.receiveResponse(out, responseId);
        printed = captured.text();
        return result;
    }

    ScopedTempDir m_folder;
    SerialPeer m_peer;
    MCUSessionControler m_controler;
};

// The response is converted to the state response type and dereferenced, so callers only pass a
// response from a successful receive for id 21001.
int stateOf(SafePointer<MCUCommand>& response)
{
    const SafePointer<MCUStateRespCommand> state(response);
    return state->getState();
}
} // namespace

TEST_F(MCUSessionTest, OpenNotesTheLineSettings)
{
    // The trailing space after the last newline is part of the note exactly as written.
    const std::string expected = " m_strDeviceName = " + m_peer.portPath() +
                                 "\n m_nBaudrate = 115200\n m_nDatabits = 8\n m_nStopbits = 0\n m_nParity = 0\n ";
    EXPECT_EQ(expected, noteLog());
}

TEST_F(MCUSessionTest, OpenFailsOnAMissingDeviceOrARefusedSetting)
{
    // The plain session returns -1 from both open and close when the device path does not exist.
    MCUSession missing;
    missing.setDeviceName(m_folder.file("ttyS9"));
    CapturedOutput quiet;
    EXPECT_EQ(-1, missing.open());
    EXPECT_EQ(-1, missing.close());

    MCUSessionControler refused;
    refused.setDeviceName(m_peer.portPath());
    // The platform layer refuses this setting, so open returns 0 rather than 1. Because the port
    // was still opened, close then returns 0.
    refused.setSerialParams(115200, 8, 1, 0);
    EXPECT_EQ(0, refused.open());
    // The port stays open until closed.
    EXPECT_EQ(0, refused.close());
}

TEST_F(MCUSessionTest, EveryRequestGoesOutAsItsLiteralFrame)
{
    // Each table entry sets its target, sends by id and reads back exactly that frame's length. A
    // frame with extra bytes would therefore shift and break the next entry's comparison.
    for (const McuRequestFrame& expected : allMcuRequestFrames()) {
        m_controler.setTarget(expected.target);
        CapturedOutput quiet;
        EXPECT_EQ(1, m_controler.communicate(expected.id));
        // The id and target are streamed into the message so a failure names its entry.
        EXPECT_EQ(expected.frame, m_peer.receive(expected.frame.size())) << expected.id << " " << expected.target;
    }
}

TEST_F(MCUSessionTest, CommunicateTracesTheFrame)
{
    CapturedOutput captured;
    // stopUpload goes through communicate, which prints one marker before the send and one after
    // it.
    ASSERT_EQ(1, m_controler.stopUpload());
    const std::string printed = captured.text();
    // The same three lines are expected both on standard output and, verbatim, in the note log.
    const std::string trace = "MCUSessionControler::communicate 1111111111\n"
                              "SendCommand : fe 05 07 01 00 0d ff 00 00\n"
                              "MCUSessionControler::communicate 22222222222\n";
    EXPECT_EQ(trace, printed);
    EXPECT_NE(std::string::npos, noteLog().find(trace));
}

TEST_F(MCUSessionTest, SendersWriteTheirRequests)
{
    struct Case
    {
        // A pointer to a member function lets every sender run on the one open session.
        int (MCUSessionControler::*send)();
        int id;
    };
    const Case cases[] = {
        {&MCUSessionControler::reset, 20009},      {&MCUSessionControler::reboot, 20002},
        {&MCUSessionControler::stopUpload, 20005}, {&MCUSessionControler::startUpload, 20004},
        {&MCUSessionControler::setToBoot, 20007},
    };
    // Every sender is checked at target 2. Its expected frame is looked up in the same table by id
    // and target.
    m_controler.setTarget(2);
    for (const Case& sender : cases) {
        CapturedOutput quiet;
        EXPECT_EQ(1, (m_controler.*sender.send)());
        Bytes expected;
        for (const McuRequestFrame& frame : allMcuRequestFrames())
            if (frame.id == sender.id && frame.target == 2)
                expected = frame.frame;
        EXPECT_EQ(expected, m_peer.receive(expected.size())) << sender.id;
    }
}

TEST_F(MCUSessionTest, ARequestWithoutAnEncoderIsNotSent)
{
    CapturedOutput captured;
    // Request 20010 has no encoder. communicate returns 0 and prints only the createCommand error.
    EXPECT_EQ(0, m_controler.communicate(20010));
    EXPECT_EQ("createCommand error\n", captured.text());
    // A short wait for a single byte coming back empty shows nothing reached the line.
    EXPECT_TRUE(m_peer.receive(1, 200).empty());
}

TEST_F(MCUSessionTest, ARequestOnAClosedSessionFails)
{
    EXPECT_EQ(0, m_controler.close());
    CapturedOutput captured;
    EXPECT_EQ(0, m_controler.communicate(20005));
    const std::string printed = captured.text();
    // The after-send marker is missing because the closed session refuses the request before any
    // write.
    EXPECT_EQ(std::string::npos, printed.find("22222222222"));
}

TEST_F(MCUSessionTest, AFrameThatDidNotGoOutWholeIsNoRequest)
{
    // Fill the line until the port's next write blocks, then interrupt that
    // write: it sends nothing, while the transmitter state still reads fine.
    const int filler = open(m_peer.portPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const Bytes chunk(512, 0x55);
    // Writing continues until three rounds in a row, 20 ms apart, accept nothing, so the
    // terminal's buffer is truly full and not just briefly busy.
    for (int quietRounds = 0; quietRounds < 3;) {
        const ssize_t written = write(filler, chunk.data(), chunk.size());
        if (written > 0) {
            quietRounds = 0;
        } else {
            ASSERT_EQ(EAGAIN, errno);
            ++quietRounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Single bytes fill whatever room the 512-byte chunks could not.
    while (write(filler, chunk.data(), 1) == 1) {
    }
    close(filler);

    int result = -1;
    CapturedOutput captured;
    {
        // The interrupter signals this thread after 300 ms, breaking the write blocked inside
        // communicate. The inner scope ends it before the output is read.
        ThreadInterrupter interrupter(pthread_self(), std::chrono::milliseconds(300));
        result = m_controler.communicate(20005);
    }
    const std::string printed = captured.text();
    // An interrupted write counts as a failed request: the result is 0 and the after-send marker
    // is never printed.
    EXPECT_EQ(0, result);
    EXPECT_NE(std::string::npos, printed.find("communicate 1111111111"));
    EXPECT_EQ(std::string::npos, printed.find("communicate 22222222222"));
}

TEST_F(MCUSessionTest, ReceiveSkipsBytesBeforeTheFrame)
{
    // The two bytes before the frame's start byte are dropped by the hunt.
    m_peer.send({0x00, 0x13, 0xFE, 0x05, 0x02, 0x01, 0x01, 0x09, 0xFF});
    SafePointer<MCUCommand> response;
    std::string printed;
    ASSERT_EQ(1, receive(response, 21001, printed));
    EXPECT_EQ(1, stateOf(response));
    EXPECT_EQ(21001, response->getId());
}

TEST_F(MCUSessionTest, ReceivePassesOverFramesOfOtherAnswers)
{
    // The first frame is a different answer. Its parse failure is printed and noted, then the hunt
    // goes on to the state frame behind it.
    m_peer.send({0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0xFF, 0xFE, 0x05, 0x02, 0x01, 0x01, 0x09, 0xFF});
    SafePointer<MCUCommand> response;
    std::string printed;
    ASSERT_EQ(1, receive(response, 21001, printed));
    EXPECT_EQ(1, stateOf(response));
    EXPECT_NE(std::string::npos, printed.find("parseCommand failed!\n"));
    EXPECT_NE(std::string::npos, noteLog().find("parseCommand failed!\n"));
}

TEST_F(MCUSessionTest, ALongerFrameLeavesNothingForTheNextHunt)
{
    // The middle frame claims four data bytes but holds none: bytes left from
    // the first frame must not stand in for them.
    m_peer.send({0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0x11, 0x22, 0x33, 0x44, 0xFF, 0xFE, 0x06, 0x0C, 0x04, 0xFF,
                 0xFE, 0x06, 0x0C, 0x01, 0xAB, 0xBE, 0xFF});
    SafePointer<MCUCommand> response;
    std::string printed;
    // Only the third frame parses as the wanted answer. Its single data byte comes out as the two
    // hex digits "ab".
    ASSERT_EQ(1, receive(response, 21006, printed));
    const SafePointer<MCUHardwareInfoRespCommand> info(response);
    EXPECT_EQ("ab", info->getHardwareInfo());
}

TEST_F(MCUSessionTest, AFrameOfMoreThan32BytesIsGivenUp)
{
    Bytes frame{0xFE};
    // One start byte plus 32 filler bytes, with no end byte, makes 33 bytes. That exceeds the
    // 32-byte receive buffer, and the message reports 33.
    frame.insert(frame.end(), 32, 0x11);
    m_peer.send(frame);
    SafePointer<MCUCommand> response;
    std::string printed;
    EXPECT_EQ(0, receive(response, 21001, printed));
    EXPECT_NE(std::string::npos, printed.find("szRecvCommandBuf out of range: 33 \n"));
}

TEST_F(MCUSessionTest, AFrameOf32BytesIsTaken)
{
    Bytes frame{0xFE, 0x06, 0x0C, 0x1B};
    frame.insert(frame.end(), 27, 0x01);
    frame.push_back(0xFF);
    // Four leading bytes, 27 data bytes and the end byte make exactly 32, the largest frame that
    // is accepted.
    ASSERT_EQ(32U, frame.size());
    m_peer.send(frame);
    SafePointer<MCUCommand> response;
    std::string printed;
    ASSERT_EQ(1, receive(response, 21006, printed));
    const SafePointer<MCUHardwareInfoRespCommand> info(response);
    std::string expected;
    for (int i = 0; i < 27; ++i)
        expected += "01";
    // Each data byte is shown as two lowercase hex digits, so 27 bytes of 0x01 give 54 characters.
    EXPECT_EQ(expected, info->getHardwareInfo());
}

TEST_F(MCUSessionTest, SilenceEndsTheHuntAfterOneReadTimeout)
{
    SafePointer<MCUCommand> response;
    std::string printed;
    int result = -1;
    // With a one-second time-out, a single silent read ends the hunt with 0.
    const long long waited = millisecondsOf([&] { result = receive(response, 21001, printed); });
    EXPECT_EQ(0, result);
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, 1800);
    EXPECT_NE(std::string::npos, noteLog().find("recvCommand Ret = 0\n"));
    // The time-out line is only printed, not noted, as RecvCommandTracesTheWholeBuffer also shows.
    EXPECT_NE(std::string::npos, printed.find("timeout : 1 s\n"));
}

TEST_F(MCUSessionTest, ATimeoutOfZeroWaitsHalfASecondPerRead)
{
    // A time-out of 0 falls back to 500 ms per read, hence the 450 to 1000 ms window.
    m_controler.setTimeout(0);
    SafePointer<MCUCommand> response;
    std::string printed;
    const long long waited = millisecondsOf([&] { EXPECT_EQ(0, receive(response, 21001, printed)); });
    EXPECT_GE(waited, 450);
    EXPECT_LT(waited, 1000);
}

TEST_F(MCUSessionTest, AControllerThatNeverFallsSilentDoesNotHoldTheHunt)
{
    // The chatter keeps sending a frame that is not a state answer, so the line never goes quiet.
    ChattyLine chatter(m_peer, STOP_UPLOAD_ANSWER, std::chrono::milliseconds(300));
    SafePointer<MCUCommand> response;
    std::string printed;
    int result = -1;
    // Two read time-outs overall, checked before each read.
    const long long waited = millisecondsOf([&] { result = receive(response, 21001, printed); });
    EXPECT_EQ(0, result);
    // The hunt is bounded by two one-second time-outs overall, not by silence, so it gives up
    // after roughly 2 s.
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 3500);
    EXPECT_NE(std::string::npos, printed.find("recvCommand Ret = 0\n"));
}

TEST_F(MCUSessionTest, ClearInputEndsOnAQuietLine)
{
    // The three stray bytes are read away. clearInput returns 0 once a full one-second read brings
    // nothing.
    m_peer.send({1, 2, 3});
    int result = -1;
    long long waited = 0;
    {
        CapturedOutput quiet;
        waited = millisecondsOf([&] { result = m_controler.clearInput(); });
    }
    EXPECT_EQ(0, result);
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, 1800);
    // After clearing, an ordinary state frame is still received normally.
    m_peer.send({0xFE, 0x05, 0x02, 0x01, 0x01, 0x09, 0xFF});
    SafePointer<MCUCommand> response;
    std::string printed;
    ASSERT_EQ(1, receive(response, 21001, printed));
}

TEST_F(MCUSessionTest, ClearInputGivesUpOnALineThatNeverFallsSilent)
{
    ChattyLine chatter(m_peer, STOP_UPLOAD_ANSWER, std::chrono::milliseconds(300));
    int result = -1;
    CapturedOutput quiet;
    const long long waited = millisecondsOf([&] { result = m_controler.clearInput(); });
    // On a line that never goes quiet, clearInput returns 1 after about two time-outs.
    EXPECT_EQ(1, result);
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 3500);
}

TEST_F(MCUSessionTest, RecvCommandTracesTheWholeBuffer)
{
    m_peer.send({0x01});
    // The buffer is pre-filled with 0xAA, which shows that the trace dumps all three bytes while
    // the return value counts only the one byte read.
    uint8_t buffer[3] = {0xAA, 0xAA, 0xAA};
    CapturedOutput captured;
    EXPECT_EQ(1, m_controler.RecvCommand(buffer, 3));
    const std::string printed = captured.text();
    EXPECT_EQ("timeout : 1 s\nRecvCommand : 01 aa aa \n", printed);
    EXPECT_NE(std::string::npos, noteLog().find("RecvCommand : 01 aa aa \n"));
    EXPECT_EQ(std::string::npos, noteLog().find("timeout : "));
}

TEST_F(MCUSessionTest, ExchangesTakeTheirValues)
{
    ControllerStandIn controller(m_peer, {{{0x06, 0x01}, VERSION_ANSWER},
                                          {{0x05, 0x01}, STATE_ANSWER},
                                          {{0x05, 0x05}, UPDATE_ANSWER},
                                          {{0x06, 0x0B}, HARDWARE_ANSWER}});
    m_controler.setTarget(2);
    std::string version;
    int state = -1;
    // The out-values start at values the answers do not produce, so an untouched value would show.
    uint8_t signal = 9;
    std::string hardwareInfo;
    CapturedOutput quiet;
    EXPECT_EQ(1, m_controler.getVersion(version));
    EXPECT_EQ(1, m_controler.getState(state));
    EXPECT_EQ(1, m_controler.getUpdateSignal(signal));
    EXPECT_EQ(1, m_controler.getHardwareInfo(hardwareInfo));
    EXPECT_EQ("1210", version);
    EXPECT_EQ(1, state);
    EXPECT_EQ(1, signal);
    EXPECT_EQ("0a1b", hardwareInfo);
    const std::vector<Bytes> expected = {
        {0xFE, 0x06, 0x01, 0x01, 0x02, 0x0A, 0xFF},
        {0xFE, 0x05, 0x01, 0x01, 0x02, 0x09, 0xFF},
        {0xFE, 0x05, 0x05, 0x01, 0x02, 0x0D, 0xFF},
        {0xFE, 0x06, 0x0B, 0x01, 0x02, 0x14, 0xFF},
    };
    // Each getter sends exactly one request frame, in the order the getters were called.
    EXPECT_EQ(expected, controller.requests());
}

TEST_F(MCUSessionTest, AnUnansweredExchangeFailsAndKeepsTheValue)
{
    // Only the state request is answered. getVersion therefore fails, leaves its argument
    // untouched and sends a single request with no retry.
    ControllerStandIn controller(m_peer, {{{0x05, 0x01}, STATE_ANSWER}});
    std::string version = "unchanged";
    CapturedOutput quiet;
    EXPECT_EQ(0, m_controler.getVersion(version));
    EXPECT_EQ("unchanged", version);
    EXPECT_EQ(1U, controller.requests().size());
}

TEST(MCUControllerTest, ResetAndRebootSendTheirRequests)
{
    ScopedTempDir folder;
    setNoteLogPath(folder.file("MCUUpdateNote.log"));
    SerialPeer peer;
    MCUController controller;
    controller.setDeviceName(peer.portPath());
    controller.setSerialParams(9600, 8, 0, 0);
    controller.setTimeout(1);
    CapturedOutput quiet;
    // MCUController's open returns 1 on success, like the session fixture's.
    ASSERT_EQ(1, controller.open());
    EXPECT_EQ(1, controller.reset());
    EXPECT_EQ(1, controller.reboot());
    EXPECT_EQ(0, controller.close());
    // A second close on an already closed port returns -1.
    EXPECT_EQ(-1, controller.close());
    // The two 10-byte frames arrive back to back, reset's before reboot's.
    EXPECT_EQ((Bytes{0xFE, 0x01, 0x10, 0x04, 0x00, 0x29, 0x00, 0x00, 0x3E, 0xFF, 0xFE, 0x01, 0x10, 0x04, 0x00, 0x0F,
                     0x00, 0x00, 0x24, 0xFF}),
              peer.receive(20));
}

TEST(MCUControllerTest, OpenOfAMissingDeviceFails)
{
    ScopedTempDir folder;
    setNoteLogPath(folder.file("MCUUpdateNote.log"));
    MCUController controller;
    controller.setDeviceName(folder.file("ttyS9"));
    controller.setSerialParams(9600, 8, 0, 0);
    CapturedOutput quiet;
    // Here open returns 0 for a missing device, and reset then fails with 0 without a port.
    EXPECT_EQ(0, controller.open());
    EXPECT_EQ(0, controller.reset());
}
