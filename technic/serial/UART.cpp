#include "serial/UART.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/PrintSwitch.h"
#include "io/io_util.h"
#include "io/time_util.h"
#include "serial/SerialLine.h"

namespace
{
// The slowest rate a port can be set to: the transmitter limit assumes it
// when the port's speed is not one of the table's.
constexpr int SLOWEST_RATE = 300;

// A read without limit waits in poll for ever.
constexpr int WAIT_FOREVER = -1;
// timeoutSec 0 means one short look at the line.
constexpr int64_t SHORT_WAIT_MS = 500;
constexpr int MAX_READ_PASSES = 2;

// The transmitter wait allows four times the time the bytes take on the wire
// (start bit, 8 data bits, parity and 2 stop bits at most) plus two seconds,
// so only a driver that never drains ends it.
constexpr int64_t TRANSMIT_GRACE_MS = 2000;
constexpr int64_t TRANSMIT_SLACK_FACTOR = 4;
constexpr int64_t MAX_BITS_PER_CHARACTER = 12;
constexpr useconds_t LINE_STATUS_POLL_US = 1000;

// Milliseconds left until the deadline, as poll takes them.
int msUntil(int64_t deadline)
{
    const int64_t left = deadline - getUptimeMilliseconds();
    return static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
}

// The one place that asks the serial driver for its line status.
int readLineStatus(int fd, unsigned int& status)
{
    return ioctl(fd, TIOCSERGETLSR, &status);
}
} // namespace

int UART::open(const std::string& path)
{
    m_nFd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (m_nFd < 0) {
        m_nFd = -1;
        return 0;
    }
    return setRawMode();
}

int UART::open()
{
    return open(m_strDeviceName);
}

int UART::close()
{
    if (m_nFd == -1)
        return -1;
    const int result = ::close(m_nFd);
    m_nFd = -1;
    return result;
}

int UART::setRawMode()
{
    return serialSetRawMode(m_nFd);
}

int UART::SetupSerial(int baudRate, int dataBits, int stopBits, int parity)
{
    return setBaudRate(baudRate) && setDataBits(dataBits) && setStopBits(stopBits) && setParity(parity) ? 1 : 0;
}

int UART::setBaudRate(int baudRate)
{
    return keepSettingWhenApplied(serialSetBaudRate(m_nFd, baudRate), m_nBaudRate, baudRate);
}

int UART::setDataBits(int dataBits)
{
    return keepSettingWhenApplied(serialSetDataBits(m_nFd, dataBits), m_nDataBits, dataBits);
}

int UART::setStopBits(int stopBits)
{
    return keepSettingWhenApplied(serialSetStopBits(m_nFd, stopBits), m_nStopBits, stopBits);
}

int UART::setParity(int parity)
{
    return keepSettingWhenApplied(serialSetParity(m_nFd, parity), m_nParity, parity);
}

int UART::read(void* buffer, int length, int timeoutSec)
{
    if (length < 1)
        return 0;
    if (m_nFd < 0) {
        errno = EBADF;
        return -1;
    }
    // One time limit for both reads: the second waits only for what the first left.
    const int64_t waitMs = readWaitMs(timeoutSec);
    const int64_t deadline = getUptimeMilliseconds() + waitMs;
    auto* bytes = static_cast<unsigned char*>(buffer);
    int received = 0;
    for (int pass = 0; pass < MAX_READ_PASSES; ++pass) {
        pollfd watch{m_nFd, POLLIN, 0};
        const int ready = poll(&watch, 1, waitMs == WAIT_FOREVER ? WAIT_FOREVER : msUntil(deadline));
        if (ready < 0)
            return received > 0 ? received : ready;
        if (ready == 0)
            break;
        const ssize_t got = ::read(m_nFd, bytes + received, static_cast<size_t>(length - received));
        // Bytes already received are the caller's even when a later read fails.
        if (got < 0)
            return received > 0 ? received : static_cast<int>(got);
        if (got == 0)
            break;
        received += static_cast<int>(got);
        if (timeoutSec == 0 || received >= length)
            break;
    }
    return received;
}

int64_t UART::readWaitMs(int timeoutSec)
{
    if (timeoutSec < 0)
        return WAIT_FOREVER;
    return timeoutSec == 0 ? SHORT_WAIT_MS : static_cast<int64_t>(timeoutSec) * 1000;
}

int UART::write(const void* data, int length)
{
    // A closed port has no line to write to or to wait on.
    if (m_nFd < 0) {
        errno = EBADF;
        return -1;
    }
    // A write that fails ends the loop with no error of its own: the count
    // tells what went out. An interruption ends it too, so that a signal can
    // give up a write that the line keeps blocked.
    size_t written = 0;
    writeAll(m_nFd, data, static_cast<size_t>(std::max(length, 0)), &written, OnInterrupt::Stop);
    // Terminals refuse fsync (EINVAL); the line status below is what tells.
    fsync(m_nFd);
    if (waitTransmitterEmpty(static_cast<int>(written)) != 1)
        return -1;
    return static_cast<int>(written);
}

int UART::waitTransmitterEmpty(int length)
{
    const int64_t deadline = getUptimeMilliseconds() + transmitLimitMs(length);
    for (;;) {
        unsigned int status = ~0U;
        if (readLineStatus(m_nFd, status) < 0)
            return -1;
        if ((status & TIOCSER_TEMT) != 0)
            return 1;
        if (getUptimeMilliseconds() >= deadline)
            return -1;
        usleep(LINE_STATUS_POLL_US);
    }
}

int64_t UART::transmitLimitMs(int length) const
{
    const int lineRate = serialGetBaudRate(m_nFd);
    const int rate = lineRate > 0 ? lineRate : SLOWEST_RATE;
    const int64_t wireMs = static_cast<int64_t>(std::max(length, 0)) * MAX_BITS_PER_CHARACTER * 1000 / rate;
    return TRANSMIT_GRACE_MS + TRANSMIT_SLACK_FACTOR * wireMs;
}

void UART::printAttributes()
{
    termios attributes{};
    tcgetattr(m_nFd, &attributes);
    if (!kwShouldPrint())
        return;
    printf("getattr,c_iflag=0x%x,c_oflag=0x%x,c_cflag=0x%x,c_lflag=0x%x\n", static_cast<unsigned>(attributes.c_iflag),
           static_cast<unsigned>(attributes.c_oflag), static_cast<unsigned>(attributes.c_cflag),
           static_cast<unsigned>(attributes.c_lflag));
}

int UART::isEqual(float a, float b)
{
    // A difference that is not a number fails both comparisons and counts as equal.
    const double difference = static_cast<double>(a - b);
    return difference < -0.05 || difference > 0.05 ? 0 : 1;
}
