// The serial line of the XMODEM benchmark: a pseudo-terminal whose slave the
// sender opens, joined through a socket pair to a receiving program, which
// this relay starts. It times the transfer from the first STX that the sender
// puts on the line to the last ACK that the receiver sends back, and to the
// ACK of the last block (rx answers the end of the transfer only after a
// second's wait for stray bytes, which the first figure includes).
//
// The receiver sits behind a socket, not a second pseudo-terminal: lrzsz's
// rx drops its input right after each byte it sends, which on a
// pseudo-terminal (an answer within microseconds) would throw away the
// sender's reply and stall the transfer for rx's time-out, at random.
//
// usage: xmodem-relay START_DELAY_MS RECEIVER [ARGUMENT ...]
// Prints the slave's path on the first line at once, starts the receiver
// START_DELAY_MS later (time for the sender to get ready), relays until the
// receiver closes its end, and prints on a second line the seconds from the
// first STX to the last ACK and to the ACK of the last block (-1 when there
// was none). Exit status: the
// receiver's, or 2 for a wrong command line or a line that cannot be made.

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "FullWrite.h"
#include "PseudoTerminal.h"

namespace
{
using Clock = std::chrono::steady_clock;

constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
constexpr size_t CHUNK_SIZE = 8192;
// How long the sender may take to read the receiver's last bytes.
constexpr auto DRAIN_LIMIT = std::chrono::seconds(5);
constexpr auto QUIET_TIME = std::chrono::milliseconds(100);

pid_t startReceiver(int socketEnd, char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (dup2(socketEnd, 0) < 0 || dup2(socketEnd, 1) < 0)
            _exit(126);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

// Closing the master hangs the line up and drops what the sender has not
// read yet, such as the last ACK: wait until the sender has taken it, that
// is until nothing has been waiting on its side for a while (bytes just
// written reach its queue only a moment later).
void awaitSenderRead(const PseudoTerminal& line)
{
    const Clock::time_point deadline = Clock::now() + DRAIN_LIMIT;
    Clock::time_point emptySince = Clock::now();
    int pending = 0;
    while ((pending = line.slaveUnread()) >= 0 && Clock::now() < deadline) {
        if (pending > 0)
            emptySince = Clock::now();
        else if (Clock::now() - emptySince >= QUIET_TIME)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Timing
{
    bool stxSeen = false;
    bool eotSeen = false;
    Clock::time_point firstStx;
    Clock::time_point lastAck;
    Clock::time_point lastBlockAck;

    double secondsTo(Clock::time_point end) const
    {
        return stxSeen && end > firstStx ? std::chrono::duration<double>(end - firstStx).count() : -1;
    }
};

// Notes the first STX, and the end of the blocks: a sender writes its EOT
// alone, once the last block is acknowledged.
void watchSender(Timing& timing, const char* chunk, size_t length)
{
    if (!timing.stxSeen && memchr(chunk, STX, length) != nullptr) {
        timing.stxSeen = true;
        timing.firstStx = Clock::now();
    }
    if (!timing.eotSeen && length == 1 && chunk[0] == EOT) {
        timing.eotSeen = true;
        timing.lastBlockAck = timing.lastAck;
    }
}

// Relays until the receiver closes its end.
Timing relay(int master, int receiver)
{
    Timing timing;
    char chunk[CHUNK_SIZE];
    for (;;) {
        pollfd watch[] = {{master, POLLIN, 0}, {receiver, POLLIN, 0}};
        if (poll(watch, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watch[0].revents != 0) {
            const ssize_t got = read(master, chunk, sizeof chunk);
            if (got < 0 && errno != EINTR)
                break;
            if (got > 0)
                watchSender(timing, chunk, static_cast<size_t>(got));
            if (got > 0 && !writeFully(receiver, chunk, static_cast<size_t>(got)))
                break;
        }
        if (watch[1].revents != 0) {
            const ssize_t got = read(receiver, chunk, sizeof chunk);
            if (got == 0 || (got < 0 && errno != EINTR))
                break;
            if (got > 0 && memchr(chunk, ACK, static_cast<size_t>(got)) != nullptr)
                timing.lastAck = Clock::now();
            if (got > 0 && !writeFully(master, chunk, static_cast<size_t>(got)))
                break;
        }
    }
    return timing;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: xmodem-relay START_DELAY_MS RECEIVER [ARGUMENT ...]\n");
        return 2;
    }
    // The slave descriptor that the line keeps open holds it up between users.
    PseudoTerminal line;
    int ends[2];
    if (!line.isOpen() || socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        perror("xmodem-relay");
        return 2;
    }
    printf("%s\n", line.slavePath().c_str());
    fflush(stdout);

    std::this_thread::sleep_for(std::chrono::milliseconds(atoi(argv[1])));
    const pid_t receiver = startReceiver(ends[1], argv + 2);
    close(ends[1]);
    const Timing timing = relay(line.master(), ends[0]);
    awaitSenderRead(line);
    int status = 0;
    waitpid(receiver, &status, 0);
    printf("%.6f %.6f\n", timing.secondsTo(timing.lastAck), timing.secondsTo(timing.lastBlockAck));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
