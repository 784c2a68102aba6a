#ifndef KW_PLATFORM_FAULT_H
#define KW_PLATFORM_FAULT_H

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// The platform layer's file-call seams (KW_PLATFORM_FAIL, KW_PLATFORM_HOLD and
// KW_PLATFORM_TRACE entries "<call>:<path>", see KwPlatform.cpp) for a test's own process, which
// links the layer's object (kwplatform_obj). They act through the environment,
// so one thread of the process sets them while no other thread runs.

// Makes the named file calls fail (EIO) while it lives.
class ScopedPlatformFault
{
public:
    /// entries: "<call>:<path>" entries, separated by commas.
    explicit ScopedPlatformFault(const std::string& entries) { setenv("KW_PLATFORM_FAIL", entries.c_str(), 1); }
    ~ScopedPlatformFault() { unsetenv("KW_PLATFORM_FAIL"); }
    ScopedPlatformFault(const ScopedPlatformFault&) = delete;
    ScopedPlatformFault& operator=(const ScopedPlatformFault&) = delete;
};

// Records the opens of the named paths (KW_PLATFORM_TRACE entries
// "open:<path>") in the platform log file logPath while it lives.
class ScopedPlatformTrace
{
public:
    ScopedPlatformTrace(const std::string& entries, const std::string& logPath)
    {
        setenv("KW_PLATFORM_LOG", logPath.c_str(), 1);
        setenv("KW_PLATFORM_TRACE", entries.c_str(), 1);
    }
    ~ScopedPlatformTrace()
    {
        unsetenv("KW_PLATFORM_TRACE");
        unsetenv("KW_PLATFORM_LOG");
    }
    ScopedPlatformTrace(const ScopedPlatformTrace&) = delete;
    ScopedPlatformTrace& operator=(const ScopedPlatformTrace&) = delete;
};

// Holds the named file calls of another process (a forked child that calls
// holdHere) until the test lets each go on, so that the test can act at
// exactly that moment.
class PlatformHold
{
public:
    /// entries: "<call>:<path>" entries, separated by commas.
    explicit PlatformHold(const std::string& entries) : m_strEntries(entries)
    {
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
    }
    ~PlatformHold()
    {
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    PlatformHold(const PlatformHold&) = delete;
    PlatformHold& operator=(const PlatformHold&) = delete;

    /// In the process whose calls are to be held: from now on they are.
    void holdHere() const
    {
        setenv("KW_PLATFORM_HOLD_FD", std::to_string(m_fds[1]).c_str(), 1);
        setenv("KW_PLATFORM_HOLD", m_strEntries.c_str(), 1);
    }
    /// @returns true once a held call waits (within timeoutMs), else false.
    bool waitForHeldCall(int timeoutMs) const
    {
        pollfd ready{m_fds[0], POLLIN, 0};
        char byte = 0;
        return poll(&ready, 1, timeoutMs) == 1 && read(m_fds[0], &byte, 1) == 1;
    }
    /// Lets the waiting call go on.
    void release() const { (void)!write(m_fds[0], "g", 1); }

private:
    std::string m_strEntries;
    int m_fds[2] = {-1, -1};
};

#endif
