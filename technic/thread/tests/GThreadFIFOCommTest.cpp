/*
 * Tests GThreadFIFOComm, which sends a GThreadInfo record over a FIFOChannel with a length prefix.
 * A write-mode sender and the fixture's read-mode monitor share one TestFifo. The cases cover a
 * whole record, lengths beyond the maximum data size, and the separate error codes for an empty
 * pipe, a short body and a frame too small for a record. A send into a full pipe is also covered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CapturedOutput.h"
#include "TestFifo.h"
#include "core/SafePointer.h"
#include "thread/FIFOChannel.h"
#include "thread/GThreadFIFOComm.h"
#include "thread/GThreadInfo.h"

namespace
{
class GThreadFIFOCommTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fifo.ready());
        ASSERT_TRUE(m_monitor.open());
    }
    // Writes a length and that many bytes as a sender might.
    void writeFrame(int32_t length, size_t bodyBytes)
    {
        // The length is written as given, whatever bodyBytes is, so tests can build frames whose
        // length does not match their size.
        std::vector<uint8_t> frame(sizeof length + bodyBytes, 0);
        memcpy(frame.data(), &length, sizeof length);
        FIFOChannel writer;
        ASSERT_TRUE(writer.init(m_fifo.path(), FIFOChannel::MODE_WRITE));
        ASSERT_EQ(static_cast<int>(frame.size()), writer.write(frame.data(), static_cast<int>(frame.size()), 0));
    }

    TestFifo m_fifo;
    // Declared after m_fifo so that m_fifo.path() exists when the monitor is built, because
    // members are initialised in declaration order.
    GThreadFIFOComm m_monitor{m_fifo.path(), FIFOChannel::MODE_READ};
};
} // namespace

TEST_F(GThreadFIFOCommTest, RecordGoesThroughAsOneFrame)
{
    GThreadFIFOComm heartbeat(m_fifo.path(), FIFOChannel::MODE_WRITE);
    ASSERT_TRUE(heartbeat.open());
    SafePointer<GThreadInfo> sent(new GThreadInfo(4321, "doCycleWorks"));
    sent->setState(GThreadInfo::STATE_RUNNING);
    sent->setTimeout(300);
    EXPECT_EQ(0, heartbeat.send(sent));
    // 36 bytes: the 4-byte length followed by the 32-byte record of a 12-character name.
    EXPECT_EQ(36, m_monitor.bytesAvailable());
    SafePointer<GThreadInfo> received;
    ASSERT_EQ(0, m_monitor.receive(received, 1));
    EXPECT_EQ(4321u, received->getThreadId());
    EXPECT_EQ(GThreadInfo::STATE_RUNNING, received->getState());
    EXPECT_EQ(300u, received->getTimeout());
    EXPECT_EQ("doCycleWorks", received->getName());
}

TEST_F(GThreadFIFOCommTest, ReceiveRefusesLengthsBeyondItsBuffer)
{
    const int32_t lengths[] = {1025, -5};
    for (int32_t length : lengths) {
        writeFrame(length, 1100);
        SafePointer<GThreadInfo> received;
        // -214 is returned both for a length above 1024 and for a negative one; the rest of the
        // frame is drained before the next case.
        EXPECT_EQ(-214, m_monitor.receive(received, 0)) << length;
        m_fifo.readAll();
    }
}

TEST_F(GThreadFIFOCommTest, MaximumSizeIsTakenAtConstruction)
{
    EXPECT_EQ(1024u, GThreadFIFOComm::getMaxDataSize());
    // The limit is static and is read when an object is built, so small keeps 24 even though the
    // default is restored at once for the other tests.
    GThreadFIFOComm::setMaxDataSize(24);
    GThreadFIFOComm small(m_fifo.path(), FIFOChannel::MODE_READ);
    GThreadFIFOComm::setMaxDataSize(1024);
    ASSERT_TRUE(small.open());
    // 25 is one past small's limit, so the frame is refused even though all 25 bytes are there.
    writeFrame(25, 25);
    SafePointer<GThreadInfo> received;
    EXPECT_EQ(-214, small.receive(received, 0));
}

TEST_F(GThreadFIFOCommTest, BrokenFramesHaveTheirCodes)
{
    SafePointer<GThreadInfo> received;
    // Nothing at all.
    EXPECT_EQ(-213, m_monitor.receive(received, 0));
    // Fewer bytes than the length says.
    writeFrame(30, 10);
    CapturedOutput captured;
    // -212 is returned when the pipe holds fewer bytes than the length promises, here 10 of 30.
    EXPECT_EQ(-212, m_monitor.receive(received, 0));
    EXPECT_EQ("recv KwLogInfo error,dataLength = 30,but recv length =10\n", captured.text());
    // Too short for a record.
    writeFrame(10, 10);
    // 10 bytes are below the 20 bytes that even a record with an empty name takes.
    EXPECT_EQ(-404, m_monitor.receive(received, 0));
}

TEST_F(GThreadFIFOCommTest, SendIntoAFullPipeIsMinusOne)
{
    m_fifo.fill();
    GThreadFIFOComm heartbeat(m_fifo.path(), FIFOChannel::MODE_WRITE);
    ASSERT_TRUE(heartbeat.open());
    SafePointer<GThreadInfo> info(new GThreadInfo(1, "worker"));
    CapturedOutput captured;
    // "worker" makes a 26-byte record; with no room in the pipe, the send reports 0 bytes sent and
    // returns -1.
    EXPECT_EQ(-1, heartbeat.send(info));
    const std::string printed = captured.text();
    EXPECT_NE(std::string::npos, printed.find("send GThreadInfo'data error,dataLength = 26,but send length = 0\n"))
        << printed;
}
