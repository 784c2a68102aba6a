#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "Eventually.h"
#include "ForkedChild.h"
#include "PlatformFault.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "ThreadInterrupter.h"
#include "io/io_util.h"

// The write-everything loop on pipes and sockets: partial writes, writes
// that signals interrupt, and writes that fail. The open of a file that is
// read whole, whose name another process changes while it is on its way.

namespace
{
// Each SIGUSR1 the writer takes puts a byte here (a signal-safe record that
// the reader can wait on). It lives as long as the process, like the handler.
int g_signalsTaken[2] = {-1, -1};

void noteSignal(int)
{
    const char mark = 1;
    ssize_t written = write(g_signalsTaken[1], &mark, 1);
    (void)written;
}

// Counts SIGUSR1 on the calling thread into g_signalsTaken, without
// SA_RESTART, so that an interrupted write fails with EINTR or comes back short.
void countInterruptions()
{
    if (g_signalsTaken[0] < 0) {
        ASSERT_EQ(0, pipe2(g_signalsTaken, O_CLOEXEC | O_NONBLOCK));
    }
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(0, sigaction(SIGUSR1, &action, nullptr));
}

// @returns true once count more interruptions were recorded, false after 10 s.
bool awaitInterruptions(int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (count > 0) {
        pollfd watch{g_signalsTaken[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char marks[16];
        const ssize_t got = read(g_signalsTaken[0], marks, sizeof marks);
        if (got > 0)
            count -= static_cast<int>(got);
    }
    return true;
}

std::string readToEnd(int fd)
{
    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

std::string pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i * 7 % 251);
    return text;
}
} // namespace

// The writer blocks on a full pipe, and the reader drains it only after the
// blocked writer was interrupted: Retry writes everything through the
// interruptions, Stop ends at the first one with what went out by then.
TEST(WriteAll, AnInterruptionIsRetriedOrEndsTheLoopAsAsked)
{
    for (const OnInterrupt onInterrupt : {OnInterrupt::Retry, OnInterrupt::Stop}) {
        const bool retry = onInterrupt == OnInterrupt::Retry;
        SCOPED_TRACE(retry ? "retry" : "stop");
        int line[2];
        ASSERT_EQ(0, pipe(line));
        // Far more than the pipe holds.
        const std::string data = pattern(1 << 20);
        std::string received;
        bool interrupted = false;
        size_t written = 0;
        bool complete = false;
        int error = 0;
        {
            ThreadInterrupter interrupter(pthread_self(), std::chrono::milliseconds(0));
            // Over the interrupter's own handler, which only lets the call fail.
            countInterruptions();
            std::thread reader([&] {
                interrupted = awaitInterruptions(3);
                received = readToEnd(line[0]);
            });
            complete = writeAll(line[1], data.data(), data.size(), &written, onInterrupt);
            error = errno;
            close(line[1]);
            reader.join();
        }
        close(line[0]);
        EXPECT_TRUE(interrupted);
        EXPECT_EQ(retry, complete);
        if (retry) {
            EXPECT_EQ(data.size(), written);
        } else {
            EXPECT_LT(written, data.size());
            EXPECT_EQ(EINTR, error);
        }
        EXPECT_TRUE(data.substr(0, written) == received) << received.size() << " bytes arrived, " << written << " written";
    }
}

TEST(WriteAll, StopsAtAFailingWrite)
{
    const char text[] = "line\n";
    size_t written = 99;
    errno = 0;
    EXPECT_FALSE(writeAll(-1, text, sizeof text - 1, &written));
    EXPECT_EQ(0U, written);
    EXPECT_EQ(EBADF, errno);

    // Nothing to write is all written, whatever the descriptor.
    EXPECT_TRUE(writeAll(-1, nullptr, 0, &written));
    EXPECT_EQ(0U, written);
    EXPECT_TRUE(writeAll(-1, nullptr, 0));
}

TEST(SendAll, APeerThatHasGoneFailsWithoutSigpipe)
{
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    const std::string data = pattern(100000);
    std::string received;
    std::thread reader([&] { received = readToEnd(pair[1]); });
    size_t written = 0;
    EXPECT_TRUE(sendAll(pair[0], data.data(), data.size(), &written));
    EXPECT_EQ(data.size(), written);
    shutdown(pair[0], SHUT_WR);
    reader.join();
    EXPECT_TRUE(data == received);

    // SIGPIPE's default action would end this test's process.
    close(pair[1]);
    errno = 0;
    EXPECT_FALSE(sendAll(pair[0], data.data(), data.size(), &written));
    EXPECT_EQ(0U, written);
    EXPECT_EQ(EPIPE, errno);
    close(pair[0]);
}

// The name is a regular file when it is looked at; another process may put a
// FIFO in its place before the open is made (held here, through the platform
// layer). The descriptor is checked again, so such a FIFO is refused at once:
// neither waited on for a writer nor handed out to be read. A file that stays
// regular opens.
TEST(OpenRegularForReading, ANameTurnedIntoAFifoBeforeTheOpenIsRefused)
{
    struct Case
    {
        const char* what;
        bool turnedIntoFifo;
        bool opens;
    };
    const Case cases[] = {
        {"stays a regular file", false, true},
        {"turned into a FIFO", true, false},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        ScopedTempDir dir;
        const std::string path = dir.file("config.ini");
        writeBytes(path, "key=value\n");
        PlatformHold hold("open:" + path);
        // Exit status 1 when a descriptor came back, 0 when refused. The child
        // never reads it: a read of a FIFO without a writer would hang.
        Child opener([&](const Channel&) {
            hold.holdHere();
            const int fd = openRegularForReading(path.c_str());
            if (fd < 0)
                return 0;
            close(fd);
            return 1;
        });
        ASSERT_TRUE(hold.waitForHeldCall(CHILD_WAIT_MS)) << "the open was not held";
        if (each.turnedIntoFifo) {
            const std::string fifo = dir.file("config.ini.fifo");
            ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
            ASSERT_EQ(0, rename(fifo.c_str(), path.c_str()));
        }
        hold.release();
        ASSERT_TRUE(eventually([&opener] { return opener.hasExited(); })) << "the open did not return";
        EXPECT_EQ(each.opens ? 1 : 0, opener.finish());
    }
}
