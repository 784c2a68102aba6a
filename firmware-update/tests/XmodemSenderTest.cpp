/*
 * Tests the XMODEM sender's CRC, its line setup and its transfer logic against a scripted receiver
 * on the master side of a pseudo-terminal. Each fixture test runs sendFile on a separate thread
 * through std::async. The test thread plays the receiver: it sends a start byte, reads frames, and
 * answers with ACK, NAK, CAN or silence. Afterwards it checks the sender's result code, the bytes
 * it sent and the note log kept in the test's temporary folder. startTransfer waits until the
 * sender has discarded its pending input, so only bytes sent after that point take part.
 */
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "NoteLog.h"
#include "PseudoTerminal.h"
#include "ScopedTempDir.h"
#include "ScriptedReceiver.h"
#include "TestFiles.h"
#include "XmodemImage.h"
#include "XmodemSender.h"

namespace
{
using Clock = std::chrono::steady_clock;
using Frame = ScriptedReceiver::Frame;

// Four CAN bytes in a row are what the sender writes when it aborts a transfer it has started.
const std::string ABORT_SEQUENCE(4, static_cast<char>(XmodemSender::CAN));

// The published check values of CRC-16/XMODEM ("123456789" is the standard
// check input of the CRC catalogues).
struct CrcCase
{
    const char* text;
    uint16_t crc;
};
// CRC-16/XMODEM starts from zero, so empty input must give 0x0000.
const CrcCase CRC_CASES[] = {{"123456789", 0x31C3}, {"abc", 0x9DD6}, {"", 0x0000}};

TEST(XmodemCrcTest, GivesThePublishedCheckValues)
{
    for (const CrcCase& example : CRC_CASES) {
        const std::string text = example.text;
        EXPECT_EQ(example.crc,
                  XmodemSender::crc16(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint16_t>(text.size())))
            << '"' << text << '"';
    }
}

TEST(XmodemSenderOpenTest, StartsWithTheDefaultLineAndFailsOnAMissingDevice)
{
    XmodemSender sender;
    EXPECT_EQ(9600, sender.getBaudRate());
    EXPECT_EQ(8, sender.getDataBits());
    EXPECT_EQ(0, sender.getStopBits());
    EXPECT_EQ(0, sender.getParity());
    // open reports failure as 0 and success as 1, as SetUp's asserts show.
    EXPECT_EQ(0, sender.open("/nonexistent/ttyS1"));
}

// A sender on the slave of a pseudo-terminal, a scripted receiver on its
// master, and a scoped folder for the image and the note log.
class XmodemSenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_TRUE(m_line.isOpen());
        setNoteLogPath(m_dir.file("MCUUpdateNote.log"));
        ASSERT_EQ(1, m_sender.open(m_line.slavePath()));
        ASSERT_EQ(1, m_sender.setBaudRate(115200));
        ASSERT_EQ(1, m_sender.setDataBits(8));
        ASSERT_EQ(1, m_sender.setStopBits(0));
        ASSERT_EQ(1, m_sender.setParity(0));
        // Five seconds, so that tests which answer promptly never reach the time-out. The tests
        // about time-outs set their own value.
        m_sender.setTimeout(5);
    }

    void TearDown() override { setNoteLogPath(NOTE_LOG_PATH); }

    std::string writeImage(size_t size) { return writeXmodemImage(m_dir.file("image.bin"), makeXmodemImage(size)); }

    std::future<int> startSending(const std::string& path)
    {
        // The path is captured by value because the caller's string may be gone before the thread
        // reads it.
        return std::async(std::launch::async, [this, path] { return m_sender.sendFile(path); });
    }

    // Starts the transfer and waits until the sender has dropped its pending
    // input: from then on the receiver's bytes count.
    std::future<int> startTransfer(const std::string& path)
    {
        // Clears any earlier drop first, so the wait below sees only the drop made by this
        // transfer.
        m_receiver.forgetInputDrops();
        std::future<int> sending = startSending(path);
        EXPECT_TRUE(m_receiver.awaitInputDrop());
        return sending;
    }

    // The result, or a failure when the sender is still busy after the wait.
    static int resultOf(std::future<int>& sending, int seconds = 20)
    {
        // If the sender is still busy, the test records a failure and returns 1 instead of
        // blocking on get().
        if (sending.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
            ADD_FAILURE() << "the sender did not finish";
            return 1;
        }
        return sending.get();
    }

    std::string noteLog() const { return readBytes(m_dir.file("MCUUpdateNote.log")); }

    // Reads one block and checks that it is the given one, whole.
    void expectBlock(int number, const Frame& frame) const
    {
        // Asserted so that a non-block frame skips the field checks, and the byte that came
        // instead is printed.
        ASSERT_EQ(Frame::BLOCK, frame.kind) << "byte " << frame.byte;
        EXPECT_EQ(number & 0xFF, frame.number);
        // The number is taken modulo 256. Block 256, for example, is expected as 0 with complement
        // 0xFF.
        EXPECT_EQ(0xFF ^ (number & 0xFF), frame.complement);
        EXPECT_TRUE(frame.crcMatches);
    }

    ScopedTempDir m_dir;
    PseudoTerminal m_line;
    XmodemSender m_sender;
    // Declared after m_line, so the pseudo-terminal already exists when the receiver takes its
    // master.
    ScriptedReceiver m_receiver{m_line.master()};
};

TEST_F(XmodemSenderTest, PutsTheLineInRawModeWithoutOutputProcessing)
{
    termios attributes{};
    ASSERT_TRUE(m_line.slaveAttributes(attributes));
    // Binary data must reach the receiver unchanged: no output processing at all.
    EXPECT_EQ(0U, attributes.c_oflag & (OPOST | ONLCR | OCRNL | ONLRET));
    EXPECT_EQ(0U, attributes.c_lflag & (ISIG | ICANON | ECHO | ECHOE));
    EXPECT_EQ(0U, attributes.c_iflag);
    // Hardware flow control must be off, and the receiver must be on with modem lines ignored.
    EXPECT_EQ(CREAD | CLOCAL, attributes.c_cflag & (CREAD | CLOCAL | CRTSCTS));
    // VTIME is in tenths of a second, so 30 with VMIN 0 makes each read return after 3 s of
    // silence.
    EXPECT_EQ(30, attributes.c_cc[VTIME]);
    EXPECT_EQ(0, attributes.c_cc[VMIN]);
    EXPECT_EQ(static_cast<speed_t>(B115200), cfgetospeed(&attributes));
}

TEST_F(XmodemSenderTest, KeepsOnlyTheLineSettingsItApplied)
{
    // Two stop bits are accepted, while 1 is refused, as are 9 data bits and parity 5. Refused
    // calls leave the earlier values in place.
    EXPECT_EQ(1, m_sender.setStopBits(2));
    EXPECT_EQ(0, m_sender.setStopBits(1));
    EXPECT_EQ(0, m_sender.setDataBits(9));
    EXPECT_EQ(0, m_sender.setParity(5));
    EXPECT_EQ(1, m_sender.setBaudRate(14400));
    EXPECT_EQ(14400, m_sender.getBaudRate());
    EXPECT_EQ(8, m_sender.getDataBits());
    EXPECT_EQ(2, m_sender.getStopBits());
    EXPECT_EQ(0, m_sender.getParity());
    termios attributes{};
    ASSERT_TRUE(m_line.slaveAttributes(attributes));
    EXPECT_NE(0U, attributes.c_cflag & CSTOPB);
    // The line keeps its 115200 output speed even though setBaudRate(14400) returns 1 and the
    // getter reports 14400.
    EXPECT_EQ(static_cast<speed_t>(B115200), cfgetospeed(&attributes));
}

// Whatever byte the receiver sends first starts the transfer.
class XmodemStartByteTest : public XmodemSenderTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(XmodemStartByteTest, StartsTheTransfer)
{
    const std::vector<unsigned char> image = makeXmodemImage(1500);
    std::future<int> sending = startTransfer(writeXmodemImage(m_dir.file("image.bin"), image));
    m_receiver.send(static_cast<unsigned char>(GetParam()));
    const ScriptedReceiver::Transfer transfer = m_receiver.receiveAll();
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
    EXPECT_TRUE(transfer.blocksIntact);
    // 1500 bytes need two 1024-byte blocks.
    EXPECT_EQ((std::vector<int>{1, 2}), transfer.blockNumbers);
    EXPECT_EQ(padXmodemImage(image), transfer.data);
}

INSTANTIATE_TEST_SUITE_P(AnyByte, XmodemStartByteTest, ::testing::Values('C', XmodemSender::NAK, 0x00, XmodemSender::ACK));

TEST_F(XmodemSenderTest, SendsNothingButTheEndForAnEmptyImage)
{
    std::future<int> sending = startTransfer(writeImage(0));
    m_receiver.send('C');
    // For an empty image the only frame is EOT, with no block before it.
    EXPECT_EQ(Frame::END, m_receiver.readFrame().kind);
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
    EXPECT_TRUE(m_receiver.staysSilent(100));
}

TEST_F(XmodemSenderTest, NumbersBlocksModulo256AndPadsOnlyTheLastBlock)
{
    const std::vector<unsigned char> image = makeXmodemImage(256 * 1024 + 1);
    std::future<int> sending = startTransfer(writeXmodemImage(m_dir.file("image.bin"), image));
    m_receiver.send('C');
    const ScriptedReceiver::Transfer transfer = m_receiver.receiveAll();
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
    EXPECT_TRUE(transfer.blocksIntact);
    // 256 KiB plus one byte is 257 blocks. Index 254 is block 255, index 255 is block 256 sent as
    // 0, and index 256 is block 257 sent as 1.
    ASSERT_EQ(257U, transfer.blockNumbers.size());
    EXPECT_EQ(255, transfer.blockNumbers[254]);
    EXPECT_EQ(0, transfer.blockNumbers[255]);
    EXPECT_EQ(1, transfer.blockNumbers[256]);
    EXPECT_EQ(padXmodemImage(image), transfer.data);
    const std::string notes = noteLog();
    const std::string filling = "Start filling the last frame!\r\n";
    const size_t first = notes.find(filling);
    ASSERT_NE(std::string::npos, first);
    // The filling note must appear exactly once, for the final block only.
    EXPECT_EQ(std::string::npos, notes.find(filling, first + 1));
    // The text is matched byte for byte, including the image path and the newline.
    EXPECT_NE(std::string::npos, notes.find("send flie success !(" + m_dir.file("image.bin") + ")\n"));
}

TEST_F(XmodemSenderTest, RepeatsTheSameBlockAfterEachNak)
{
    std::future<int> sending = startTransfer(writeImage(100));
    m_receiver.send('C');
    const Frame first = m_receiver.readFrame();
    expectBlock(1, first);
    // Each NAK must bring back block 1 with the same number and the same data.
    for (int repeat = 0; repeat < 3; ++repeat) {
        m_receiver.send(XmodemSender::NAK);
        const Frame again = m_receiver.readFrame();
        expectBlock(1, again);
        EXPECT_EQ(first.data, again.data);
    }
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(Frame::END, m_receiver.readFrame().kind);
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
}

TEST_F(XmodemSenderTest, GivesUpABlockAtTheTwelfthNakInARow)
{
    std::future<int> sending = startTransfer(writeImage(3000));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    m_receiver.send(XmodemSender::ACK);
    // Block 1's ACK comes first, so the count of NAKs counts only block 2. The twelfth NAK makes
    // the sender abort.
    for (int copy = 0; copy < 12; ++copy) {
        expectBlock(2, m_receiver.readFrame());
        m_receiver.send(XmodemSender::NAK);
    }
    EXPECT_EQ(ABORT_SEQUENCE, m_receiver.readBytes(4));
    EXPECT_EQ(XmodemSender::SEND_TOO_MANY_RETRIES, resultOf(sending));
    EXPECT_TRUE(m_receiver.staysSilent(100));
    EXPECT_NE(std::string::npos, noteLog().find("Retry too many times,Quit!\r\n"));
}

TEST_F(XmodemSenderTest, StopsWithoutAbortWhenTheReceiverCancels)
{
    std::future<int> sending = startTransfer(writeImage(3000));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    m_receiver.send(XmodemSender::CAN);
    EXPECT_EQ(XmodemSender::SEND_CANCELLED, resultOf(sending));
    // A receiver's CAN ends the transfer, and the sender sends no abort sequence back.
    EXPECT_TRUE(m_receiver.staysSilent(200));
    EXPECT_NE(std::string::npos, noteLog().find("cancel transfer !\r\n"));
}

TEST_F(XmodemSenderTest, AbortsOnAStrayByteInAnswerToABlock)
{
    std::future<int> sending = startTransfer(writeImage(3000));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    m_receiver.send('C');
    EXPECT_EQ(ABORT_SEQUENCE, m_receiver.readBytes(4));
    EXPECT_EQ(XmodemSender::SEND_UNEXPECTED_BYTE, resultOf(sending));
    // The stray 'C' is character code 67, which the note reports as the CommandId.
    EXPECT_NE(std::string::npos, noteLog().find("Error!\r\nRevice Command Error! CommandId:67\r\n"));
}

TEST_F(XmodemSenderTest, TimesOutOnASilentReceiverWithoutAbort)
{
    m_sender.setTimeout(1);
    const Clock::time_point start = Clock::now();
    std::future<int> sending = startTransfer(writeImage(10));
    EXPECT_EQ(XmodemSender::SEND_TIMED_OUT, resultOf(sending));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // With a 1 s time-out and no start byte, the sender must give up after about one second. It
    // sends nothing, because no transfer was begun.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 2.5);
    EXPECT_TRUE(m_receiver.staysSilent(100));
    EXPECT_NE(std::string::npos, noteLog().find("Revcice Command TimeOut"));
}

// A time-out of 0 reads the line once: that read waits the line's read wait
// (3 s) for the receiver. Below 0 it is taken as 0, never as no limit.
TEST_F(XmodemSenderTest, ATimeOutOfZeroWaitsOneReadOfTheLine)
{
    m_sender.setTimeout(0);
    const std::vector<unsigned char> image = makeXmodemImage(10);
    std::future<int> sending = startTransfer(writeXmodemImage(m_dir.file("image.bin"), image));
    // Still waiting a moment later, and a start byte then begins the transfer.
    ASSERT_EQ(std::future_status::timeout, sending.wait_for(std::chrono::milliseconds(500)));
    m_receiver.send('C');
    const ScriptedReceiver::Transfer transfer = m_receiver.receiveAll();
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
    EXPECT_EQ(padXmodemImage(image), transfer.data);
}

TEST_F(XmodemSenderTest, ATimeOutOfZeroOrBelowEndsAfterOneReadOfASilentLine)
{
    // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    for (const int timeoutSec : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(timeoutSec);
        m_sender.setTimeout(timeoutSec);
        const Clock::time_point start = Clock::now();
        std::future<int> sending = startTransfer(writeImage(10));
        EXPECT_EQ(XmodemSender::SEND_TIMED_OUT, resultOf(sending, 10));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // A single read of a silent line waits the 3 s VTIME, so the time must fall between 2.5
        // and 6 s for each value.
        EXPECT_GE(seconds, 2.5);
        EXPECT_LT(seconds, 6.0);
        EXPECT_TRUE(m_receiver.staysSilent(100));
    }
}

TEST_F(XmodemSenderTest, AbortsWhenTheReceiverFallsSilentAfterABlock)
{
    m_sender.setTimeout(1);
    std::future<int> sending = startTransfer(writeImage(10));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    // After a block has gone out, silence leads to an abort, unlike silence before the start. The
    // read allows 3 s for it.
    EXPECT_EQ(ABORT_SEQUENCE, m_receiver.readBytes(4, 3000));
    EXPECT_EQ(XmodemSender::SEND_TIMED_OUT, resultOf(sending));
}

TEST_F(XmodemSenderTest, RepeatsTheEndUntilAcknowledged)
{
    std::future<int> sending = startTransfer(writeImage(10));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(Frame::END, m_receiver.readFrame().kind);
    // A NAK to EOT must bring another EOT.
    m_receiver.send(XmodemSender::NAK);
    EXPECT_EQ(Frame::END, m_receiver.readFrame().kind);
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
    EXPECT_TRUE(m_receiver.staysSilent(100));
}

TEST_F(XmodemSenderTest, GivesUpAnEndThatIsNeverAcknowledged)
{
    std::future<int> sending = startTransfer(writeImage(10));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    m_receiver.send(XmodemSender::ACK);
    // Ten EOTs, counted here: the bound is the behaviour under test.
    for (int end = 0; end < 10; ++end) {
        ASSERT_EQ(Frame::END, m_receiver.readFrame().kind) << "EOT " << end + 1;
        // Alternates NAK and 'C'. Neither one acknowledges the EOT, so each one counts as a retry.
        m_receiver.send(end % 2 == 0 ? XmodemSender::NAK : 'C');
    }
    EXPECT_EQ(ABORT_SEQUENCE, m_receiver.readBytes(4));
    EXPECT_EQ(XmodemSender::SEND_TOO_MANY_RETRIES, resultOf(sending));
}

TEST_F(XmodemSenderTest, StopsWhenTheReceiverCancelsTheEnd)
{
    std::future<int> sending = startTransfer(writeImage(10));
    m_receiver.send('C');
    expectBlock(1, m_receiver.readFrame());
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(Frame::END, m_receiver.readFrame().kind);
    m_receiver.send(XmodemSender::CAN);
    EXPECT_EQ(XmodemSender::SEND_CANCELLED, resultOf(sending));
    EXPECT_TRUE(m_receiver.staysSilent(200));
}

// A boot loader asks for the transfer every second; the requests that were
// already waiting must neither start the transfer nor keep it from starting.
TEST_F(XmodemSenderTest, StartsPromptlyWhileTheReceiverAsksEverySecond)
{
    const std::vector<unsigned char> image = makeXmodemImage(2048);
    // These two requests are stale: the input drop that startTransfer waits for must discard them.
    m_receiver.send('C');
    m_receiver.send('C');
    const Clock::time_point start = Clock::now();
    std::future<int> sending = startTransfer(writeXmodemImage(m_dir.file("image.bin"), image));
    Frame frame;
    // Up to ten one-second reads. Each silent second is answered with a fresh 'C', like a boot
    // loader's repeated request.
    for (int request = 0; request < 10 && frame.kind != Frame::BLOCK; ++request) {
        frame = m_receiver.readFrame(1000);
        if (frame.kind == Frame::NOTHING)
            m_receiver.send('C');
    }
    expectBlock(1, frame);
    m_receiver.send(XmodemSender::ACK);
    expectBlock(2, m_receiver.readFrame());
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(Frame::END, m_receiver.readFrame().kind);
    m_receiver.send(XmodemSender::ACK);
    EXPECT_EQ(XmodemSender::SEND_OK, resultOf(sending));
    // 2048 bytes is exactly two blocks. The whole exchange must finish in under 3 s, so the sender
    // has to react to the first fresh request.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);
}

TEST_F(XmodemSenderTest, AbortsWhenTheImageCannotBeRead)
{
    // A folder opens like a file but fails on the first read.
    CapturedOutput reasons(CapturedOutput::STDERR);
    // The temporary folder itself serves as the image path.
    std::future<int> sending = startTransfer(m_dir.path());
    m_receiver.send('C');
    EXPECT_EQ(ABORT_SEQUENCE, m_receiver.readBytes(4));
    EXPECT_EQ(XmodemSender::SEND_FILE_NOT_READ, resultOf(sending));
    EXPECT_TRUE(m_receiver.staysSilent(100));
    // A failed read must not leave a success note.
    EXPECT_EQ(std::string::npos, noteLog().find("send flie success"));
    // Why is said on standard error, and is no note.
    EXPECT_EQ("Can't read file!\n", reasons.text());
    // The failure reason is printed but is not recorded as a note.
    EXPECT_EQ(std::string::npos, noteLog().find("Can't read file!")) << noteLog();
}

TEST_F(XmodemSenderTest, SendsNothingWhenTheImageIsMissing)
{
    // startSending is used here without startTransfer, because the sender fails before it drops
    // any input.
    std::future<int> sending = startSending(m_dir.file("missing.bin"));
    EXPECT_EQ(XmodemSender::SEND_FILE_NOT_OPENED, resultOf(sending));
    EXPECT_TRUE(m_receiver.staysSilent(100));
    // The whole log is compared, and it has no newline after the last note.
    EXPECT_EQ("Xmodem start !! \nCan't open file!", noteLog());
}
} // namespace
