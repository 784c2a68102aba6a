#include "thread/FIFOChannel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/KwNew.h"
#include "core/ScopedCancelBlock.h"
#include "io/TimeValue.h"
#include "io/time_util.h"

namespace
{
constexpr int RETRY_PAUSE_US = 500000;
constexpr int RETRIES_PER_SECOND = 2;

// One write that fails with EPIPE, instead of raising SIGPIPE, when the pipe
// has no reader: SIGPIPE is blocked in this thread for the call, and the one
// the call raised is taken back before the mask is restored. A SIGPIPE that
// was already pending is left alone.
ssize_t writeWithoutSigpipe(int fd, const uint8_t* data, size_t size)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t previous;
    if (!wasPending)
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    const ssize_t result = ::write(fd, data, size);
    const int error = errno;
    if (!wasPending) {
        if (result < 0 && error == EPIPE) {
            const timespec noWait = {0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    errno = error;
    return result;
}

// Moves count bytes with once(offset, remaining), one call at a time; a call
// that moves nothing (0 or -1: nothing there, pipe full, no peer, an error)
// is retried every 500 ms, 2 * timeoutSec times at most.
// @returns the bytes moved; lastResult gets the last call's result.
template <class Call>
int retryTransfer(Call once, int count, int timeoutSec, int& lastResult)
{
    lastResult = 0;
    if (count <= 0)
        return 0;
    int moved = 0;
    int failures = 0;
    for (;;) {
        lastResult = once(moved, count - moved);
        if (lastResult > 0) {
            moved += lastResult;
            if (moved >= count)
                return count;
            continue;
        }
        if (failures >= RETRIES_PER_SECOND * timeoutSec)
            return moved;
        ++failures;
        sleepFor(TimeValue(0, RETRY_PAUSE_US));
    }
}
} // namespace

FIFOChannel::FIFOChannel() : m_pBuffer(new ("FIFOChannel", 33) uint8_t[STRING_BUFFER_SIZE]())
{
}

FIFOChannel::~FIFOChannel()
{
    close();
}

bool FIFOChannel::init(const std::string& path, int mode)
{
    m_strPath = path;
    m_nMode = mode;
    return open();
}

bool FIFOChannel::open()
{
    int flags = 0;
    if (m_nMode == MODE_READ)
        flags = O_RDONLY | O_NONBLOCK;
    else if (m_nMode == MODE_WRITE)
        flags = O_WRONLY | O_NONBLOCK;
    else
        return false;
    close();
    m_nHandle = ::open(m_strPath.c_str(), flags | O_CLOEXEC);
    return m_nHandle != -1;
}

void FIFOChannel::close()
{
    if (m_nHandle == -1)
        return;
    // Called from destructors too, where a cancellation would end the program.
    ScopedCancelBlock noCancel;
    ::close(m_nHandle);
    m_nHandle = -1;
}

int FIFOChannel::bytesAvailable()
{
    int count = 0;
    if (ioctl(m_nHandle, FIONREAD, &count) == -1)
        return -1;
    return count;
}

int FIFOChannel::read(uint8_t* buffer, int count, int timeoutSec)
{
    int lastResult = 0;
    return retryTransfer(
        [this, buffer](int offset, int remaining) {
            return static_cast<int>(::read(m_nHandle, buffer + offset, static_cast<size_t>(remaining)));
        },
        count, timeoutSec, lastResult);
}

int FIFOChannel::write(const uint8_t* buffer, int count, int timeoutSec)
{
    int lastResult = 0;
    const int written = retryTransfer(
        [this, buffer](int offset, int remaining) {
            return static_cast<int>(writeWithoutSigpipe(m_nHandle, buffer + offset, static_cast<size_t>(remaining)));
        },
        count, timeoutSec, lastResult);
    if (written < count)
        printf("send data error, expected sendLength=%d,but actual sendLength = %d,errno = %d,m_Handle=%d\n", count,
               lastResult, errno, m_nHandle);
    return written;
}

int FIFOChannel::readInt(int& value, int timeoutSec)
{
    uint8_t bytes[sizeof(int32_t)];
    if (read(bytes, sizeof bytes, timeoutSec) != static_cast<int>(sizeof bytes))
        return -1;
    int32_t received;
    memcpy(&received, bytes, sizeof received);
    value = received;
    return 0;
}

int FIFOChannel::writeInt(int value, int timeoutSec)
{
    const int32_t sent = value;
    uint8_t bytes[sizeof sent];
    memcpy(bytes, &sent, sizeof sent);
    return write(bytes, sizeof bytes, timeoutSec) == static_cast<int>(sizeof bytes) ? 0 : -1;
}

int FIFOChannel::sendString(const std::string& text, int timeoutSec)
{
    const int32_t length = static_cast<int32_t>(text.size());
    const int frameSize = static_cast<int>(sizeof length) + length;
    std::unique_ptr<uint8_t[]> frame(new ("FIFOChannel", 105) uint8_t[static_cast<size_t>(frameSize)]);
    memcpy(frame.get(), &length, sizeof length);
    memcpy(frame.get() + sizeof length, text.data(), text.size());
    if (write(frame.get(), frameSize, timeoutSec) == frameSize)
        return 0;
    printf("send data(%s)error..\n", text.c_str());
    return -1;
}

int FIFOChannel::receiveString(std::string& out, int timeoutSec)
{
    int length = 0;
    if (readInt(length, timeoutSec) != 0)
        return -1;
    // The sender's length is not to be trusted: the buffer takes 1024 bytes.
    if (length < 0 || length > STRING_BUFFER_SIZE)
        return -1;
    memset(m_pBuffer.get(), 0, STRING_BUFFER_SIZE);
    if (read(m_pBuffer.get(), length, timeoutSec) != length)
        return -1;
    out.assign(reinterpret_cast<const char*>(m_pBuffer.get()), static_cast<size_t>(length));
    return 0;
}

int FIFOChannel::create(const std::string& path)
{
    const int result = mkfifo(path.c_str(), 0600);
    if (result != 0) {
        const int error = errno;
        if (error == EEXIST)
            printf("Fail to create FIFO %s is exist: %s", path.c_str(), strerror(error));
        else
            printf("Fail to create FIFO %s: %s", path.c_str(), strerror(error));
    }
    return result;
}

int FIFOChannel::remove(const std::string& path)
{
    return unlink(path.c_str());
}
