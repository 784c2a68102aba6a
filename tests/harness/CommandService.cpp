/*
 * Serves the test command socket on one background thread that the constructor starts after the
 * socket and the stop pipe exist. Each connection is read, logged and answered inline by answer,
 * so the next connection waits until the current one is closed or held. The log and hook are
 * shared with the test thread under m_mutex. stop wakes the thread through the pipe, joins it,
 * then closes every descriptor and removes the socket file; the destructor calls it.
 */
#include "CommandService.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Sandbox.h"

namespace
{
// Each readExactly call gets its own deadline of this length, so the length and the text each have
// up to 5 s.
constexpr std::chrono::milliseconds kRequestLimit{5000};

[[noreturn]] void failWith(const std::string& what)
{
    // errno is read when the exception is built; the constructor restores it after stop, whose
    // calls may change it.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void closeOnce(int& fd)
{
    if (fd >= 0) {
        close(fd);
        // Resetting to -1 lets stop run a second time without closing a descriptor number reused
        // since.
        fd = -1;
    }
}
} // namespace

CommandService::CommandService(const Sandbox& sandbox, Mode mode, int32_t fixedStatus)
    : m_sandbox(sandbox), m_mode(mode), m_nFixedStatus(fixedStatus)
{
    if (m_mode == Mode::Absent)
        return;
    m_strSocketPath = sandbox.hostPath(kSocketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating NUL that the memcpy below copies.
    if (m_strSocketPath.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + m_strSocketPath);
    std::memcpy(address.sun_path, m_strSocketPath.c_str(), m_strSocketPath.size() + 1);
    sandbox.makeFolder("/var/run");
    // A socket file left behind by an earlier run would make bind fail.
    unlink(m_strSocketPath.c_str());

    m_nListenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListenFd < 0 || bind(m_nListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_nListenFd, 8) != 0 || pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        stop();
        errno = error;
        failWith("cannot serve " + m_strSocketPath);
    }
    // Started last: serve polls m_nListenFd and m_stopPipe[0], which must already be open.
    m_thread = std::thread(&CommandService::serve, this);
}

CommandService::~CommandService()
{
    stop();
}

std::vector<std::string> CommandService::commands() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_commands;
}

void CommandService::beforeEachRun(std::function<void(const std::string& command)> hook)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_beforeRun = std::move(hook);
}

void CommandService::stop()
{
    if (m_thread.joinable()) {
        const char wake = 1;
        // One byte on the pipe wakes the poll in serve or in readExactly; the write is retried on
        // EINTR.
        while (write(m_stopPipe[1], &wake, 1) < 0 && errno == EINTR) {}
        m_thread.join();
    }
    closeOnce(m_nListenFd);
    closeOnce(m_stopPipe[0]);
    closeOnce(m_stopPipe[1]);
    // Closed only after the join, when the service thread can no longer append to the vector.
    for (int connection : m_heldConnections)
        close(connection);
    m_heldConnections.clear();
    if (!m_strSocketPath.empty()) {
        unlink(m_strSocketPath.c_str());
        m_strSocketPath.clear();
    }
}

void CommandService::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_nListenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // On EINTR the revents stay 0 as set above, so the loop polls again.
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        // Stop wins over a pending connection: once the pipe is readable, nothing more is
        // accepted.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents != 0) {
            const int connection = accept4(m_nListenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                answer(connection);
        }
    }
}

void CommandService::answer(int connection)
{
    uint32_t length = 0;
    std::string text;
    bool complete = readExactly(connection, &length, sizeof length);
    // A length of 0 or above the limit leaves text empty, so the connection is closed below
    // without logging.
    if (complete && length >= 1 && length <= kMaxCommandLength) {
        text.resize(length);
        complete = readExactly(connection, text.data(), length);
    }
    if (!complete || text.empty()) {
        close(connection);
        return;
    }
    std::function<void(const std::string&)> beforeRun;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_commands.push_back(text);
        // The hook is copied under the lock and called outside it, so a hook may call commands or
        // beforeEachRun without deadlock.
        beforeRun = m_beforeRun;
    }
    switch (m_mode) {
    case Mode::Silence:
        // The connection stays open and unanswered until stop closes it.
        m_heldConnections.push_back(connection);
        return;
    case Mode::Fixed:
        reply(connection, m_nFixedStatus);
        break;
    case Mode::Run:
    case Mode::SplitReply:
        // SplitReply runs the command like Run but never calls the hook.
        if (m_mode == Mode::Run && beforeRun)
            beforeRun(text);
        reply(connection, m_sandbox.runShell(text).status);
        break;
    case Mode::Close:
    case Mode::Absent:
        break;
    }
    close(connection);
}

bool CommandService::readExactly(int connection, void* buffer, size_t size) const
{
    char* next = static_cast<char*>(buffer);
    const auto deadline = std::chrono::steady_clock::now() + kRequestLimit;
    while (size > 0) {
        // Rounded up, so 0.4 ms left becomes a 1 ms poll rather than a poll of 0 that would end
        // the read at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fds[2] = {{connection, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (left.count() <= 0 || poll(fds, 2, static_cast<int>(left.count())) <= 0 || fds[1].revents != 0)
            return false;
        const ssize_t count = recv(connection, next, size, 0);
        if (count <= 0)
            return false;
        next += count;
        size -= static_cast<size_t>(count);
    }
    return true;
}

void CommandService::reply(int connection, int32_t status) const
{
    char bytes[sizeof status];
    std::memcpy(bytes, &status, sizeof status);
    const size_t first = m_mode == Mode::SplitReply ? 2 : sizeof bytes;
    // In SplitReply two bytes go first and, only if both were sent, the other two after the pause;
    // in other modes first is 4 and a single send suffices.
    if (send(connection, bytes, first, MSG_NOSIGNAL) == static_cast<ssize_t>(first) && first < sizeof bytes) {
        std::this_thread::sleep_for(kSplitPause);
        send(connection, bytes + first, sizeof bytes - first, MSG_NOSIGNAL);
    }
}
