/*
 * Tests UART against a pseudo-terminal line provided by SerialPeer, checking the termios flags the
 * port leaves on the line, the bytes that cross it and the timing of reads and writes. The
 * UARTTest fixture opens the port in SetUp, so every fixture test starts in raw mode, and closes
 * it in TearDown. UARTPortTest cases build their own ports to cover the closed, never-opened and
 * destroyed states. Timing is measured with millisecondsOf and eventually, with wide bounds, and
 * failing waits are provoked with ThreadInterrupter aimed at the reading thread.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "CapturedOutput.h"
#include "Eventually.h"
#include "SerialPeer.h"
#include "ThreadInterrupter.h"
#include "core/KwVariant.h"
#include "core/PrintSwitch.h"
#include "serial/UART.h"

// The serial port against a pseudo-terminal, with the platform layer
// answering the line status (a pseudo-terminal has none of its own).

namespace
{
using Bytes = std::vector<uint8_t>;

class UARTTest : public testing::Test
{
protected:
    // A failed ASSERT in SetUp stops the test before its body, so no test body runs against a
    // closed port.
    void SetUp() override { ASSERT_EQ(1, m_port.open(m_line.portPath())); }
    // When a test has already closed the port, this close just returns -1 without a system call.
    void TearDown() override { m_port.close(); }

    SerialPeer m_line;
    UART m_port;
};

/// The descriptors of this process that name the path.
std::vector<int> descriptorsOf(const std::string& path)
{
    std::vector<int> found;
    DIR* folder = opendir("/proc/self/fd");
    // Every entry of /proc/self/fd is a link to what that descriptor names; the . and .. entries
    // are not links, so readlink fails on them and they are skipped.
    while (dirent* entry = readdir(folder)) {
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        // Reading at most 255 bytes into the zeroed buffer keeps a terminator for the string
        // comparison.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target)
            found.push_back(atoi(entry->d_name));
    }
    closedir(folder);
    return found;
}
} // namespace

TEST(UARTPortTest, DefaultsAreOnlyStoredValues)
{
    UART port;
    EXPECT_EQ(9600, port.getBaudRate());
    EXPECT_EQ(7, port.getDataBits());
    EXPECT_EQ(0, port.getStopBits());
    EXPECT_EQ(0, port.getParity());
    EXPECT_FALSE(port.isOpen());
}

TEST(UARTPortTest, OpenOfAMissingNodeFailsAndLeavesThePortClosed)
{
    UART port;
    // A failed open keeps the descriptor at -1, so the close below has nothing to close and
    // returns -1.
    EXPECT_EQ(0, port.open("/nonexistent/ttyS9"));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(-1, port.close());
}

TEST(UARTPortTest, AClosedPortRefusesToReadOrWrite)
{
    // Never opened, and opened then closed: descriptor -1 is never waited on
    // (a read without time limit would wait for ever) nor written to.
    SerialPeer line;
    UART opened;
    ASSERT_EQ(1, opened.open(line.portPath()));
    ASSERT_EQ(0, opened.close());
    UART never;
    // Both ports have descriptor -1, so each call must fail with EBADF before any poll or write.
    for (UART* port : {&never, &opened}) {
        unsigned char byte = 0;
        errno = 0;
        EXPECT_EQ(-1, port->read(&byte, 1, -1));
        EXPECT_EQ(EBADF, errno);
        errno = 0;
        EXPECT_EQ(-1, port->write("\x55", 1));
        EXPECT_EQ(EBADF, errno);
    }
    // Nothing may reach the peer from either refused write.
    EXPECT_TRUE(line.receiveAll(50).empty());
}

TEST(UARTPortTest, OpenWithoutAPathUsesTheStoredName)
{
    SerialPeer line;
    UART port;
    port.setDeviceName(line.portPath());
    EXPECT_EQ(1, port.open());
    EXPECT_EQ(0, port.close());
    // close resets the descriptor to -1, so a second close returns -1.
    EXPECT_EQ(-1, port.close());
}

TEST(UARTPortTest, DestructorLeavesTheDescriptorOpen)
{
    SerialPeer line;
    const std::vector<int> before = descriptorsOf(line.portPath());
    {
        UART port;
        ASSERT_EQ(1, port.open(line.portPath()));
    }
    std::vector<int> left = descriptorsOf(line.portPath());
    // Descriptors that already named the path, such as the peer's own, are removed, leaving only
    // the one the destroyed UART left open, which is then closed by hand.
    for (int fd : before)
        left.erase(std::remove(left.begin(), left.end(), fd), left.end());
    ASSERT_EQ(1U, left.size());
    close(left.front());
}

TEST_F(UARTTest, OpenAppliesRawMode)
{
    const termios settings = m_line.settings();
    EXPECT_EQ(0U, settings.c_iflag);
    EXPECT_EQ(0U, settings.c_oflag & (OPOST | OLCUC | ONLCR | OCRNL | ONOCR | ONLRET));
    EXPECT_EQ(0U, settings.c_lflag & (ISIG | ICANON | ECHO | ECHOE));
    EXPECT_EQ(0U, settings.c_cflag & CRTSCTS);
    EXPECT_EQ(CREAD | HUPCL | CLOCAL, settings.c_cflag & (CREAD | HUPCL | CLOCAL));
    // 30 tenths of a second is the 3 s read wait that raw mode sets.
    EXPECT_EQ(30, settings.c_cc[VTIME]);
    EXPECT_EQ(0, settings.c_cc[VMIN]);
}

TEST_F(UARTTest, SetupSerialAppliesAllFourSettings)
{
    EXPECT_EQ(1, m_port.SetupSerial(115200, 8, 0, 0));
    EXPECT_EQ(115200, m_port.getBaudRate());
    EXPECT_EQ(8, m_port.getDataBits());
    EXPECT_EQ(0, m_port.getStopBits());
    EXPECT_EQ(0, m_port.getParity());
    const termios settings = m_line.settings();
    EXPECT_EQ(B115200, cfgetospeed(&settings));
    EXPECT_EQ(B115200, cfgetispeed(&settings));
    EXPECT_EQ(CS8, settings.c_cflag & CSIZE);
    EXPECT_EQ(0U, settings.c_cflag & (CSTOPB | PARENB));
}

TEST_F(UARTTest, SetupSerialStopsSilentlyAtStopBitCodeOne)
{
    // Parity 2 is set first to show that SetupSerial stops at the stop-bit step: parity is never
    // reached, so the stored 2 and INPCK remain, while the baud rate and data bits applied before
    // keep 9600 and 8.
    ASSERT_EQ(1, m_port.setParity(2));
    CapturedOutput errors(CapturedOutput::STDERR);
    CapturedOutput captured;
    EXPECT_EQ(0, m_port.SetupSerial(9600, 8, 1, 0));
    EXPECT_EQ("", captured.text());
    EXPECT_EQ("", errors.text());
    EXPECT_EQ(9600, m_port.getBaudRate());
    EXPECT_EQ(8, m_port.getDataBits());
    EXPECT_EQ(0, m_port.getStopBits());
    EXPECT_EQ(2, m_port.getParity());
    const termios settings = m_line.settings();
    EXPECT_EQ(B9600, cfgetospeed(&settings));
    EXPECT_EQ(CS8, settings.c_cflag & CSIZE);
    EXPECT_EQ(INPCK, settings.c_iflag & INPCK);
}

TEST_F(UARTTest, ARateOutsideTheTableIsStoredButNotApplied)
{
    ASSERT_EQ(1, m_port.setBaudRate(19200));
    // 14400 is not in the baud table, so 1 comes back and the stored rate becomes 14400 while the
    // line stays at B19200.
    EXPECT_EQ(1, m_port.setBaudRate(14400));
    EXPECT_EQ(14400, m_port.getBaudRate());
    const termios settings = m_line.settings();
    EXPECT_EQ(B19200, cfgetospeed(&settings));
}

TEST_F(UARTTest, EveryTableRateIsApplied)
{
    const std::pair<int, speed_t> rates[] = {{115200, B115200}, {57600, B57600}, {38400, B38400},
                                             {19200, B19200},   {9600, B9600},   {4800, B4800},
                                             {2400, B2400},     {1200, B1200},   {300, B300}};
    // Rates are applied one after another, so a rate that failed to apply would show the previous
    // speed rather than a default.
    for (const auto& [rate, speed] : rates) {
        EXPECT_EQ(1, m_port.setBaudRate(rate)) << rate;
        const termios settings = m_line.settings();
        EXPECT_EQ(speed, cfgetospeed(&settings)) << rate;
    }
}

TEST_F(UARTTest, RefusedValuesKeepTheStoredSettings)
{
    struct Case
    {
        const char* name;
        int (UART::*setter)(int);
        int value;
        const char* message;
    };
    const Case cases[] = {
        {"data bits 4", &UART::setDataBits, 4, ""},
        {"data bits 9", &UART::setDataBits, 9, ""},
        {"stop bits 1", &UART::setStopBits, 1, ""},
        {"stop bits 3", &UART::setStopBits, 3, "Unsupported stop bits(3)\n"},
        {"stop bits -1", &UART::setStopBits, -1, "Unsupported stop bits(-1)\n"},
        {"parity 5", &UART::setParity, 5, "Unsupported parity\n"},
        {"parity -1", &UART::setParity, -1, "Unsupported parity\n"},
    };
    for (const Case& refused : cases) {
        CapturedOutput errors(CapturedOutput::STDERR);
        // Each refusal is checked with its exact standard-error text; code 1 and out-of-range data
        // bits must print nothing.
        EXPECT_EQ(0, (m_port.*refused.setter)(refused.value)) << refused.name;
        EXPECT_EQ(refused.message, errors.text()) << refused.name;
    }
    // After every refusal the stored values are still the defaults 7, 0 and 0, since
    // keepSettingWhenApplied stores a value only on 1.
    EXPECT_EQ(7, m_port.getDataBits());
    EXPECT_EQ(0, m_port.getStopBits());
    EXPECT_EQ(0, m_port.getParity());
}

// A pseudo-terminal keeps CS8 and clears PARENB whatever it is asked: the
// character size and parity generation are not seen here.
TEST_F(UARTTest, DataBitsAndStopBitsSetTheirFlags)
{
    EXPECT_EQ(1, m_port.setDataBits(8));
    EXPECT_EQ(CS8, m_line.settings().c_cflag & CSIZE);
    EXPECT_EQ(8, m_port.getDataBits());
    EXPECT_EQ(1, m_port.setStopBits(2));
    EXPECT_EQ(CSTOPB, m_line.settings().c_cflag & CSTOPB);
    EXPECT_EQ(1, m_port.setStopBits(0));
    EXPECT_EQ(0U, m_line.settings().c_cflag & CSTOPB);
}

TEST_F(UARTTest, ParityCodesSetTheirFlagsWithoutMarkingErrors)
{
    struct Case
    {
        int parity;
        tcflag_t cflag;
        tcflag_t iflag;
    };
    // Parity is checked (INPCK) but never marked: PARMRK stays clear.
    // Codes 3 and 4 clear PARENB only, so PARODD and INPCK stay as they were.
    const Case cases[] = {
        {1, PARODD, INPCK}, {2, 0, INPCK}, {0, 0, 0}, {1, PARODD, INPCK}, {3, PARODD, INPCK}, {2, 0, INPCK}, {4, 0, INPCK},
    };
    for (const Case& parity : cases) {
        ASSERT_EQ(1, m_port.setParity(parity.parity));
        const termios settings = m_line.settings();
        EXPECT_EQ(parity.cflag, settings.c_cflag & PARODD) << parity.parity;
        // PARMRK and IGNPAR are in the mask, so an expected value of INPCK alone proves that both
        // are clear.
        EXPECT_EQ(parity.iflag, settings.c_iflag & (INPCK | PARMRK | IGNPAR)) << parity.parity;
        EXPECT_EQ(parity.parity, m_port.getParity());
    }
}

TEST_F(UARTTest, AFrameEndingIn0xFFArrivesUnchangedWithParityOn)
{
    // With PARMRK set, the line discipline would double each 0xFF, so getting seven bytes out for
    // seven sent shows it is off for both odd and even parity.
    for (int parity : {1, 2}) {
        ASSERT_EQ(1, m_port.SetupSerial(115200, 8, 0, parity));
        m_line.send({0xFE, 0x05, 0x02, 0x01, 0xFF, 0x09, 0xFF});
        uint8_t buffer[16] = {};
        // The 16-byte buffer is not filled, so the read takes a second pass and waits out the rest
        // of the 1 s limit, and still returns 7.
        ASSERT_EQ(7, m_port.read(buffer, sizeof buffer, 1)) << parity;
        EXPECT_EQ((Bytes{0xFE, 0x05, 0x02, 0x01, 0xFF, 0x09, 0xFF}), Bytes(buffer, buffer + 7));
    }
}

TEST_F(UARTTest, ReadOfNothingReturnsAtOnce)
{
    uint8_t buffer[4] = {};
    // A length of 0 returns before any poll, far within 100 ms although the limit is 5 s.
    EXPECT_LT(millisecondsOf([&] { EXPECT_EQ(0, m_port.read(buffer, 0, 5)); }), 100);
}

TEST_F(UARTTest, ReadWithTimeoutZeroWaitsHalfASecondOnce)
{
    // A byte comes only if the read still waits after a generous 3 s: a read
    // that waited again, or without end, would take it.
    std::atomic<bool> returned{false};
    std::thread late([&] {
        if (!eventually([&] { return returned.load(); }, 3000))
            m_line.send({9});
    });
    uint8_t buffer[4] = {};
    const long long waited = millisecondsOf([&] { EXPECT_EQ(0, m_port.read(buffer, sizeof buffer, 0)); });
    returned = true;
    late.join();
    // 450 ms checks the half-second single wait, leaving 50 ms for timer rounding.
    EXPECT_GE(waited, 450);
}

TEST_F(UARTTest, ReadWithTimeoutZeroReadsOnlyOnce)
{
    m_line.send({1, 2});
    // Both bytes are waiting in the port's queue before the read starts, so one read takes them
    // together.
    ASSERT_TRUE(eventually([this] { return m_line.unreadByPort() == 2; }));
    // More bytes come within the half second, once the port has read the first.
    std::thread later([this] {
        EXPECT_TRUE(eventually([this] { return m_line.unreadByPort() == 0; })) << "the port did not read";
        m_line.send({3, 4});
    });
    uint8_t buffer[8] = {};
    // With timeoutSec 0 the loop ends after its first successful read, so bytes 3 and 4 stay
    // unread and the count is 2.
    EXPECT_EQ(2, m_port.read(buffer, sizeof buffer, 0));
    later.join();
}

TEST_F(UARTTest, SecondReadTakesWhatArrivesWithinTheTimeLeft)
{
    m_line.send({1, 2, 3});
    ASSERT_TRUE(eventually([this] { return m_line.unreadByPort() == 3; }));
    // The rest comes a second after the port has read the first bytes.
    std::thread later([this] {
        EXPECT_TRUE(eventually([this] { return m_line.unreadByPort() == 0; })) << "the port did not read";
        std::this_thread::sleep_for(std::chrono::seconds(1));
        m_line.send({4, 5, 6, 7});
    });
    // A generous limit: after its second read the port returns, long before it.
    const int limitSec = 5;
    uint8_t buffer[10] = {};
    const long long waited = millisecondsOf([&] { EXPECT_EQ(7, m_port.read(buffer, sizeof buffer, limitSec)); });
    later.join();
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7}), Bytes(buffer, buffer + 7));
    // At least 900 ms shows that the second poll waited for the delayed bytes, and staying well
    // under the 5 s limit shows the read ended after its two passes.
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, limitSec * 1000 - 500);
}

TEST_F(UARTTest, SecondWaitIsLimitedByWhatTheFirstLeft)
{
    // A byte comes halfway through the 2 s limit. The port waits on for the
    // rest of the limit, but never a whole limit again once the byte is there.
    using Clock = std::chrono::steady_clock;
    Clock::time_point sending;
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        sending = Clock::now();
        m_line.send({1});
    });
    uint8_t buffer[10] = {};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(1, m_port.read(buffer, sizeof buffer, 2));
    const Clock::time_point end = Clock::now();
    later.join();
    const auto ms = [](Clock::duration span) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(span).count();
    };
    // The read lasts about the whole 2 s, yet less than 2 s from the byte's arrival: the second
    // poll waited only the roughly 1 s that msUntil(deadline) left.
    EXPECT_GE(ms(end - start), 1900);
    EXPECT_LT(ms(end - sending), 2000);
}

TEST_F(UARTTest, BytesReceivedBeforeAFailingWaitAreReturned)
{
    m_line.send({1, 2, 3});
    uint8_t buffer[10] = {};
    int result = 0;
    {
        // The three bytes are already queued, so the first pass reads them; the interrupter then
        // breaks the second poll, and the count is returned instead of -1.
        ThreadInterrupter interrupter(pthread_self(), std::chrono::milliseconds(300));
        result = m_port.read(buffer, sizeof buffer, 3);
    }
    EXPECT_EQ(3, result);
    EXPECT_EQ((Bytes{1, 2, 3}), Bytes(buffer, buffer + 3));
}

TEST_F(UARTTest, AFailingWaitBeforeAnyByteIsReported)
{
    uint8_t buffer[10] = {};
    int result = 0;
    {
        // No byte arrives, so the interrupted first poll's -1 is returned.
        ThreadInterrupter interrupter(pthread_self(), std::chrono::milliseconds(200));
        result = m_port.read(buffer, sizeof buffer, 3);
    }
    EXPECT_EQ(-1, result);
}

TEST(UARTPortTest, ReadOnAClosedPortFails)
{
    UART port;
    uint8_t buffer[4] = {};
    EXPECT_LT(millisecondsOf([&] { EXPECT_EQ(-1, port.read(buffer, sizeof buffer, 1)); }), 500);
}

TEST(UARTPortTest, ReadWorksOnDescriptorsAbove1023)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The test is skipped when the hard limit cannot reach 1100 descriptors.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1100)
        GTEST_SKIP() << "the descriptor limit stays below 1100";
    limit.rlim_cur = 1100;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &limit));
    SerialPeer line;
    std::vector<int> fillers;
    // Duplicating up to 1023 forces the port's descriptor above 1023, past what select's fd_set
    // can hold; poll has no such bound.
    for (int fd = dup(0); fd >= 0 && fd < 1024; fd = dup(0))
        fillers.push_back(fd);
    UART port;
    ASSERT_EQ(1, port.open(line.portPath()));
    line.send({0x42});
    uint8_t byte = 0;
    EXPECT_EQ(1, port.read(&byte, 1, 1));
    EXPECT_EQ(0x42, byte);
    port.close();
    for (int fd : fillers)
        close(fd);
}

TEST_F(UARTTest, WriteSendsEverythingOnceTheTransmitterIsEmpty)
{
    ASSERT_EQ(1, m_port.SetupSerial(115200, 8, 0, 0));
    const Bytes frame{0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0xFF};
    // The fixture's line status reports the transmitter empty, so write returns all 7 bytes.
    EXPECT_EQ(7, m_port.write(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(frame, m_line.receive(frame.size()));
}

TEST(UARTPortTest, WriteOnAClosedPortFails)
{
    UART port;
    const uint8_t byte = 0x55;
    EXPECT_EQ(-1, port.write(&byte, 1));
}

TEST_F(UARTTest, PrintAttributesFollowsThePrintSwitch)
{
    char expected[160] = {};
    const termios settings = m_line.settings();
    snprintf(expected, sizeof expected, "getattr,c_iflag=0x%x,c_oflag=0x%x,c_cflag=0x%x,c_lflag=0x%x\n",
             static_cast<unsigned>(settings.c_iflag), static_cast<unsigned>(settings.c_oflag),
             static_cast<unsigned>(settings.c_cflag), static_cast<unsigned>(settings.c_lflag));
    CapturedOutput printing;
    m_port.printAttributes();
    EXPECT_EQ(expected, printing.text());

    // Switching printing off silences the output only in builds where KwVariant::printSwitch is
    // set; in other builds the line still prints.
    setPrintEnabled(false);
    CapturedOutput switchedOff;
    m_port.printAttributes();
    const std::string printed = switchedOff.text();
    // Printing is switched back on for the tests that follow.
    setPrintEnabled(true);
    EXPECT_EQ(KwVariant::printSwitch ? "" : expected, printed);
}

TEST(UARTPortTest, IsEqualAllowsADifferenceOfOneTwentieth)
{
    struct Case
    {
        float a;
        float b;
        int equal;
    };
    // A NAN operand makes the difference NaN, which fails both comparisons, so those pairs count
    // as equal; 1.04 against 1.0 lies within 0.05 and 1.06 does not.
    const Case cases[] = {
        {2.0f, 2.0f, 1},  {1.0f, 1.04f, 1}, {1.04f, 1.0f, 1},          {1.0f, 1.06f, 0},
        {1.06f, 1.0f, 0}, {-3.0f, 3.0f, 0}, {NAN, 1.0f, 1},            {1.0f, NAN, 1},
        {0.0f, 0.05f, 0}, // float's 0.05 lies just above the double 0.05
    };
    UART port;
    for (const Case& pair : cases)
        EXPECT_EQ(pair.equal, port.isEqual(pair.a, pair.b)) << pair.a << " " << pair.b;
}
