/*
 * Exercises FIFOChannel over a named pipe from TestFifo, which keeps its own reading end open
 * until closeReader(), so writers can open it. The tests cover which modes init accepts, how
 * create and remove report failure, and the host-order framing of integers and length-prefixed
 * strings. They also cover the string lengths and short frames the reader refuses, how read and
 * write wait out their time-out, and how a write fails once the reader is gone. Timing checks
 * allow about 50 ms early and up to three seconds late.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "ForkedChild.h"
#include "ScopedTempDir.h"
#include "TestFifo.h"
#include "thread/FIFOChannel.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Elapsed whole milliseconds on the steady clock, which changes to the wall clock cannot move.
long millisecondsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Writes raw bytes into the pipe as another writer would.
void writeRaw(const std::string& path, const void* data, size_t size)
{
    // Each call opens its own write end, so a test can inject a frame without disturbing the
    // channel under test; an ASSERT here ends only this helper, not the calling test.
    FIFOChannel writer;
    ASSERT_TRUE(writer.init(path, FIFOChannel::MODE_WRITE));
    ASSERT_EQ(static_cast<int>(size), writer.write(static_cast<const uint8_t*>(data), static_cast<int>(size), 0));
}
} // namespace

TEST(FIFOChannel, OpensOnlyInItsTwoModes)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    FIFOChannel channel;
    // 3 is neither MODE_READ nor MODE_WRITE, so init fails and the channel stays unopened, which
    // bytesAvailable reports as -1.
    EXPECT_FALSE(channel.init(fifo.path(), 3));
    EXPECT_EQ(-1, channel.bytesAvailable());
    // The same object may be initialised again, in either mode; the write open succeeds because
    // TestFifo still holds a reader.
    EXPECT_TRUE(channel.init(fifo.path(), FIFOChannel::MODE_READ));
    EXPECT_TRUE(channel.init(fifo.path(), FIFOChannel::MODE_WRITE));
    // A second close on an already closed channel must be harmless.
    channel.close();
    channel.close();
}

TEST(FIFOChannel, WritingWithoutAReaderDoesNotOpen)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    // With no process holding the read end, the write-mode open fails instead of hanging the test.
    fifo.closeReader();
    FIFOChannel channel;
    EXPECT_FALSE(channel.init(fifo.path(), FIFOChannel::MODE_WRITE));
}

TEST(FIFOChannel, CreateReportsWhyItFails)
{
    ScopedTempDir dir;
    const std::string path = dir.file("channel");
    CapturedOutput captured;
    // The first create makes the pipe, the second fails because the path exists, and the third
    // fails because its directory does not exist.
    EXPECT_EQ(0, FIFOChannel::create(path));
    EXPECT_EQ(-1, FIFOChannel::create(path));
    EXPECT_EQ(-1, FIFOChannel::create(dir.file("missing/channel")));
    // The two messages are printed back to back with no newline, each ending in the system's text
    // for its errno.
    EXPECT_EQ("Fail to create FIFO " + path + " is exist: File exists" + "Fail to create FIFO " +
                  dir.file("missing/channel") + ": No such file or directory",
              captured.text());
    // remove also fails with -1 once the pipe is gone.
    EXPECT_EQ(0, FIFOChannel::remove(path));
    EXPECT_EQ(-1, FIFOChannel::remove(path));
}

TEST(FIFOChannel, IntegersAndStringsGoThroughInHostOrder)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    FIFOChannel reader;
    ASSERT_TRUE(reader.init(fifo.path(), FIFOChannel::MODE_READ));
    FIFOChannel writer;
    ASSERT_TRUE(writer.init(fifo.path(), FIFOChannel::MODE_WRITE));
    // The last argument of each call is the time-out; 0 is success for writeInt, sendString,
    // readInt and receiveString.
    EXPECT_EQ(0, writer.writeInt(-123456, 1));
    EXPECT_EQ(0, writer.sendString("hello", 1));
    EXPECT_EQ(0, writer.sendString("", 1));
    // 17 bytes: the int takes 4, "hello" takes a 4-byte length plus 5 bytes, and the empty string
    // only its 4-byte length.
    EXPECT_EQ(4 + 9 + 4, reader.bytesAvailable());
    int value = 0;
    EXPECT_EQ(0, reader.readInt(value, 1));
    EXPECT_EQ(-123456, value);
    // Starting from "old" shows that a received empty string replaces the text instead of leaving
    // it.
    std::string text = "old";
    EXPECT_EQ(0, reader.receiveString(text, 1));
    EXPECT_EQ("hello", text);
    EXPECT_EQ(0, reader.receiveString(text, 1));
    EXPECT_EQ("", text);
}

TEST(FIFOChannel, ReceiveStringRefusesLengthsItCannotHold)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    FIFOChannel reader;
    ASSERT_TRUE(reader.init(fifo.path(), FIFOChannel::MODE_READ));
    // 1025 is one past the 1024 bytes the reader accepts; -1 and INT32_MIN are negative lengths,
    // refused as well.
    const int32_t lengths[] = {1025, -1, INT32_MIN};
    for (int32_t length : lengths) {
        // The length overwrites the first 4 bytes and 1100 bytes follow, more than any accepted
        // length, so a refusal cannot come from missing data.
        std::vector<uint8_t> frame(4 + 1100, 'x');
        memcpy(frame.data(), &length, sizeof length);
        writeRaw(fifo.path(), frame.data(), frame.size());
        std::string text = "kept";
        // With a time-out of 0 the refusal needs no wait; streaming the length into the failure
        // names the case that failed.
        EXPECT_EQ(-1, reader.receiveString(text, 0)) << length;
        EXPECT_EQ("kept", text);
        // Draining the unread body lets the next case start on a fresh length prefix.
        fifo.readAll();
    }
    // The largest the buffer takes.
    const std::string longest(1024, 'y');
    FIFOChannel writer;
    ASSERT_TRUE(writer.init(fifo.path(), FIFOChannel::MODE_WRITE));
    ASSERT_EQ(0, writer.sendString(longest, 1));
    std::string text;
    EXPECT_EQ(0, reader.receiveString(text, 1));
    EXPECT_EQ(longest, text);
}

TEST(FIFOChannel, ShortStringOrNoLengthIsMinusOne)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    FIFOChannel reader;
    ASSERT_TRUE(reader.init(fifo.path(), FIFOChannel::MODE_READ));
    std::string text;
    int value = 0;
    // With nothing in the pipe and a time-out of 0, both reads fail at once with -1.
    EXPECT_EQ(-1, reader.readInt(value, 0));
    EXPECT_EQ(-1, reader.receiveString(text, 0));
    const int32_t length = 10;
    uint8_t frame[4 + 3] = {};
    memcpy(frame, &length, sizeof length);
    // A length of 10 followed by only 3 bytes makes the partial string fail with -1 as well.
    writeRaw(fifo.path(), frame, sizeof frame);
    EXPECT_EQ(-1, reader.receiveString(text, 0));
}

TEST(FIFOChannel, ReadWaitsAboutItsTimeOutForMissingBytes)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    FIFOChannel reader;
    ASSERT_TRUE(reader.init(fifo.path(), FIFOChannel::MODE_READ));
    writeRaw(fifo.path(), "abc", 3);
    uint8_t buffer[8] = {};
    const auto start = Clock::now();
    // Only 3 of the 8 requested bytes arrive, so read waits out its one-second time-out and then
    // returns the 3 it has.
    EXPECT_EQ(3, reader.read(buffer, 8, 1));
    EXPECT_GE(millisecondsSince(start), 950);
    EXPECT_LT(millisecondsSince(start), 3000);
    EXPECT_EQ(0, memcmp("abc", buffer, 3));
    // A read of zero bytes returns 0.
    EXPECT_EQ(0, reader.read(buffer, 0, 1));
}

TEST(FIFOChannel, WriteIntoAFullPipeGivesUpAfterItsTimeOut)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    // fill() leaves no room in the pipe for the 100 bytes.
    fifo.fill();
    FIFOChannel writer;
    ASSERT_TRUE(writer.init(fifo.path(), FIFOChannel::MODE_WRITE));
    const std::vector<uint8_t> data(100, 1);
    CapturedOutput captured;
    const auto start = Clock::now();
    // On failure write returns 0, not -1, after about its one-second time-out.
    EXPECT_EQ(0, writer.write(data.data(), 100, 1));
    const long waited = millisecondsSince(start);
    const std::string printed = captured.text();
    EXPECT_GE(waited, 950);
    EXPECT_LT(waited, 3000);
    // The printed errno is EAGAIN, as for a non-blocking descriptor; the handle number varies, so
    // only the text up to "m_Handle=" is compared.
    EXPECT_EQ("send data error, expected sendLength=100,but actual sendLength = -1,errno = " +
                  std::to_string(EAGAIN) + ",m_Handle=",
              printed.substr(0, printed.find("m_Handle=") + 9));
}

// The reader goes away: the write fails (EPIPE) instead of raising SIGPIPE,
// whose default action would end the program.
TEST(FIFOChannel, WriteAfterTheReaderHasGoneFails)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    const std::string path = fifo.path();
    // The lambda runs in a forked child, and its exit code tells which step failed. The 'o'/'g'
    // handshake makes the test close its reader only after the child has opened its writer.
    Child writerProcess([&path, &fifo](const Channel& test) {
        // With the default action restored, a SIGPIPE raised by the write would kill the child,
        // and finish would not return 0.
        signal(SIGPIPE, SIG_DFL);
        // Only the test's end reads.
        fifo.closeReader();
        FIFOChannel writer;
        if (!writer.init(path, FIFOChannel::MODE_WRITE))
            return 1;
        // 'o' tells the test that the write end is open; the child then waits for 'g', which comes
        // once no reader is left.
        test.send('o');
        if (test.receive() != 'g')
            return 2;
        const uint8_t data[] = {1, 2, 3};
        const int written = writer.write(data, 3, 0);
        // No SIGPIPE is left pending for later either.
        sigset_t pending;
        sigpending(&pending);
        // The result is 0 only if write returned 0 with errno EPIPE and SIGPIPE is not left
        // pending.
        return written == 0 && errno == EPIPE && sigismember(&pending, SIGPIPE) == 0 ? 0 : 3;
    });
    ASSERT_EQ('o', writerProcess.receive());
    fifo.closeReader();
    writerProcess.send('g');
    EXPECT_EQ(0, writerProcess.finish());
    // The failure message printed by the child carries the EPIPE number.
    EXPECT_NE(std::string::npos, writerProcess.output(0).find(",errno = " + std::to_string(EPIPE) + ","));
}
