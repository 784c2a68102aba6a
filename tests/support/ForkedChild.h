#ifndef FORKED_CHILD_H
#define FORKED_CHILD_H

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// Tests that need a second process: a forked child, one-byte messages both
// ways to order the two, and the child's standard output in a pipe.

constexpr int CHILD_WAIT_MS = 5000;

// One end of the pipes between the test and a forked process.
class Channel
{
public:
    Channel(int readFd, int writeFd) : m_nRead(readFd), m_nWrite(writeFd) {}

    void send(char message) const { (void)!write(m_nWrite, &message, 1); }
    /// @returns the next message, or 0 when none came within timeoutMs.
    char receive(int timeoutMs = CHILD_WAIT_MS) const
    {
        pollfd ready{m_nRead, POLLIN, 0};
        char message = 0;
        if (poll(&ready, 1, timeoutMs) == 1 && read(m_nRead, &message, 1) == 1)
            return message;
        return 0;
    }

private:
    int m_nRead;
    int m_nWrite;
};

// A forked process running body(channel to the test); its result is the exit
// status. Its standard output goes into a pipe that the test reads.
class Child
{
public:
    explicit Child(const std::function<int(const Channel&)>& body)
    {
        int down[2];
        int up[2];
        int output[2];
        if (pipe(down) != 0 || pipe(up) != 0 || pipe(output) != 0)
            return;
        fflush(stdout);
        m_nPid = fork();
        if (m_nPid == 0) {
            dup2(output[1], STDOUT_FILENO);
            setvbuf(stdout, nullptr, _IONBF, 0);
            int status = 99;
            try {
                status = body(Channel(down[0], up[1]));
            } catch (...) {
                status = 98;
            }
            _exit(status);
        }
        close(down[0]);
        close(up[1]);
        close(output[1]);
        m_nToChild = down[1];
        m_nFromChild = up[0];
        m_nOutput = output[0];
    }
    ~Child()
    {
        if (m_nPid > 0 && !m_bReaped) {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
        for (int fd : {m_nToChild, m_nFromChild, m_nOutput}) {
            if (fd >= 0)
                close(fd);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_nPid; }
    void send(char message) const { Channel(-1, m_nToChild).send(message); }
    char receive(int timeoutMs = CHILD_WAIT_MS) const { return Channel(m_nFromChild, -1).receive(timeoutMs); }
    /// Whatever the process has printed so far, waiting at most timeoutMs for the first byte.
    std::string output(int timeoutMs) const
    {
        std::string text;
        pollfd ready{m_nOutput, POLLIN, 0};
        while (poll(&ready, 1, text.empty() ? timeoutMs : 0) == 1) {
            char buffer[256];
            const ssize_t count = read(m_nOutput, buffer, sizeof buffer);
            if (count <= 0)
                break;
            text.append(buffer, static_cast<size_t>(count));
        }
        return text;
    }
    /// @returns true once the process has ended (it is reaped then); does not wait.
    bool hasExited() { return m_bReaped || reap(WNOHANG); }
    /// Waits for the end. @returns the exit status, or -1 when the process did not exit normally.
    int finish()
    {
        if (!m_bReaped)
            reap(0);
        return m_nExitStatus;
    }

private:
    bool reap(int options)
    {
        int status = 0;
        if (waitpid(m_nPid, &status, options) != m_nPid)
            return false;
        m_bReaped = true;
        m_nExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }

    pid_t m_nPid = -1;
    bool m_bReaped = false;
    int m_nExitStatus = -1;
    int m_nToChild = -1;
    int m_nFromChild = -1;
    int m_nOutput = -1;
};

/// @returns the id of a process that has run and ended (forked, exited and
/// reaped): no process runs under it, until the system gives it anew.
inline pid_t endedProcessId()
{
    Child ended([](const Channel&) { return 0; });
    ended.finish();
    return ended.pid();
}

#endif
