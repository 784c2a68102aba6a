/*
 * A relay thread polls the stop pipe, the pseudo-terminal master and the relay end of the socket
 * pair. It copies sender data onto the socket and holds receiver data until the release, then
 * writes it to the master. The constructor turns packet mode on before starting the thread. The
 * destructor first stops and joins the thread, then turns packet mode off and closes its own
 * descriptors. The release state and held bytes are used by the relay thread alone while it runs.
 */
#include "LineRelay.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "FullWrite.h"

namespace
{
constexpr size_t CHUNK_SIZE = 4096;

void closeIfOpen(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
} // namespace

LineRelay::LineRelay(int masterFd, std::chrono::milliseconds settle) : m_nMaster(masterFd), m_settle(settle)
{
    int ends[2];
    // On failure no thread starts, and isRunning reports false.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 || pipe(m_nStopPipe) != 0)
        return;
    m_nRelayEnd = ends[0];
    m_nReceiverEnd = ends[1];
    int on = 1;
    // Packet mode puts a control byte in front of every read from the master, which is how
    // copyFromSender sees the slave's input being flushed.
    ioctl(m_nMaster, TIOCPKT, &on);
    m_thread = std::thread(&LineRelay::run, this);
}

LineRelay::~LineRelay()
{
    if (m_thread.joinable()) {
        // The byte wakes the poll in run, which then returns on the stop pipe's entry.
        const char stop = 1;
        (void)!::write(m_nStopPipe[1], &stop, 1);
        m_thread.join();
    }
    int off = 0;
    ioctl(m_nMaster, TIOCPKT, &off);
    closeIfOpen(m_nRelayEnd);
    closeIfOpen(m_nReceiverEnd);
    closeIfOpen(m_nStopPipe[0]);
    closeIfOpen(m_nStopPipe[1]);
}

void LineRelay::run()
{
    bool receiverOpen = true;
    for (;;) {
        pollfd watch[] = {{m_nStopPipe[0], POLLIN, 0},
                          {m_nMaster, POLLIN, 0},
                          {receiverOpen ? m_nRelayEnd : -1, POLLIN, 0}};
        if (poll(watch, 3, pollTimeoutMs()) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Runs after every wake-up, including the time-out set by pollTimeoutMs, so the held bytes
        // go out once the settle time has passed even with no new input.
        releaseWhenSettled();
        if (watch[0].revents != 0)
            return;
        if (watch[1].revents != 0 && !copyFromSender())
            return;
        if (watch[2].revents != 0)
            receiverOpen = copyFromReceiver();
    }
}

// In packet mode each read brings data behind a TIOCPKT_DATA byte, or one
// status byte that tells of a change of the slave's queues.
bool LineRelay::copyFromSender()
{
    char chunk[CHUNK_SIZE];
    const ssize_t got = ::read(m_nMaster, chunk, sizeof chunk);
    if (got < 1)
        return got < 0 && errno == EINTR;
    if (chunk[0] != TIOCPKT_DATA) {
        // Each flush before the release restarts the settle time. With a settle of 200 ms and
        // flushes at 0 and 150 ms, the release comes at 350 ms.
        if ((chunk[0] & TIOCPKT_FLUSHREAD) != 0 && !m_bReleased) {
            m_bDropSeen = true;
            m_lastDrop = Clock::now();
            releaseWhenSettled();
        }
        return true;
    }
    // With a settle time, sender data read before the release is dropped. With none, it passes at
    // once.
    if (m_settle.count() > 0 && !m_bReleased)
        return true;
    // Skips the leading TIOCPKT_DATA byte, so got - 1 bytes of payload go to the receiver.
    return writeFully(m_nRelayEnd, chunk + 1, static_cast<size_t>(got - 1));
}

bool LineRelay::copyFromReceiver()
{
    char chunk[CHUNK_SIZE];
    const ssize_t got = ::read(m_nRelayEnd, chunk, sizeof chunk);
    // End of file or a read error returns false, and run stops watching the receiver's end.
    if (got < 1)
        return got < 0 && errno == EINTR;
    m_strHeld.append(chunk, static_cast<size_t>(got));
    if (m_bReleased)
        passHeldBytes();
    return true;
}

int LineRelay::pollTimeoutMs() const
{
    if (m_bReleased || !m_bDropSeen)
        return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_lastDrop + m_settle - Clock::now());
    // Clamped at 0, so an overdue release makes poll return at once.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void LineRelay::releaseWhenSettled()
{
    // With a zero settle time, the first flush seen releases the held bytes at once.
    if (m_bReleased || !m_bDropSeen || Clock::now() < m_lastDrop + m_settle)
        return;
    m_bReleased = true;
    passHeldBytes();
}

void LineRelay::passHeldBytes()
{
    // Held bytes go into the slave's input for the sender. They are cleared whether or not the
    // write succeeded.
    writeFully(m_nMaster, m_strHeld.data(), m_strHeld.size());
    m_strHeld.clear();
}
