#include "system/SystemControl.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/Platform.h"
#include "io/io_util.h"
#include "io/time_util.h"
#include "log/Logger.h"
#include "log/SignalSafeLog.h"
#include "log/SignalSafeText.h"

const char* const SYSTEM_COMMAND_SOCKET = "/var/run/systemd.sock";

namespace
{
const char* const REBOOT_LOG = "/mnt/mtd/log/Reboot.log";
constexpr unsigned REBOOT_LOG_MAX_BYTES = 10240;
constexpr int REBOOT_LOG_BACKUPS = 2;
constexpr int SCRIPT_TIMEOUT_SEC = 30;

std::atomic<bool> g_systemRunning{true};

// One socket per command, closed on every way out.
class CommandSocket
{
public:
    CommandSocket() : m_nFd(socket(AF_UNIX, SOCK_STREAM, 0)) {}
    ~CommandSocket()
    {
        if (m_nFd >= 0)
            close(m_nFd);
    }
    CommandSocket(const CommandSocket&) = delete;
    CommandSocket& operator=(const CommandSocket&) = delete;
    int fd() const { return m_nFd; }

private:
    int m_nFd;
};

bool connectTo(int fd, const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// How a command request reports its failures: with perror, or (from a signal
// handler, where stdio may be held by the interrupted code) not at all.
enum class Report
{
    Perror,
    Silent,
};

// Reads the four status bytes, which may arrive in pieces, until timeoutSec
// have passed. The command is sent already, so a signal only restarts the
// wait (with the time left): -9 would tell the caller it was not sent.
// @returns the status, -1 when the service closed before all four came, -2 on
// time-out, -9 when the wait failed.
int32_t receiveStatus(int fd, int timeoutSec, Report report)
{
    // In 64 bits: the time-out in milliseconds, or as a point of the uptime
    // clock, passes the 32-bit range for time-outs of weeks. One millisecond
    // more, because both clock readings are cut down to the millisecond: the
    // wait never ends before the time-out.
    const int64_t deadline = getUptimeMilliseconds() + static_cast<int64_t>(timeoutSec) * 1000 + 1;
    unsigned char reply[4];
    size_t received = 0;
    while (received < sizeof reply) {
        const int64_t leftMs = deadline - getUptimeMilliseconds();
        if (leftMs <= 0)
            return -2;
        // poll takes an int: a longer wait is made of several.
        pollfd waitFor{fd, POLLIN, 0};
        int ready = poll(&waitFor, 1, static_cast<int>(std::min<int64_t>(leftMs, INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            if (report == Report::Perror)
                perror("sy_system select");
            return -9;
        }
        if (ready == 0)
            continue;
        ssize_t got = recv(fd, reply + received, sizeof reply - received, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        received += static_cast<size_t>(got);
    }
    int32_t status;
    memcpy(&status, reply, sizeof status);
    return status;
}

// The request of runSystemCommandOn; only async-signal-safe calls when
// silent. sent tells whether the whole line went out.
int sendCommand(const char* socketPath, const char* command, int timeoutSec, Report report, bool& sent)
{
    sent = false;
    const size_t length = strlen(command);
    // A cut command line would be another command: refuse what the service
    // does not take whole.
    if (length == 0 || length > SystemCommandRequest::MAX_COMMAND_LENGTH)
        return -9;
    CommandSocket connection;
    if (!connectTo(connection.fd(), socketPath)) {
        if (report == Report::Perror)
            perror("connect_to_local_md");
        return -9;
    }
    const SystemCommandRequest request{static_cast<uint32_t>(length)};
    if (!sendAll(connection.fd(), &request.m_nLength, sizeof request.m_nLength) ||
        !sendAll(connection.fd(), command, length))
        return -9;
    sent = true;
    if (timeoutSec <= 0)
        return -2;
    return receiveStatus(connection.fd(), timeoutSec, report);
}

void writeFlagLine(bool flag, const char* reason)
{
    SignalSafeText line;
    line.add("\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~setSystemRunningFlag~~~~~~~~~~~~~~~~~~~~~~~~~~~ Flag=");
    line.add(flag ? "1" : "0").add(" Reason=").add(reason);
    SignalSafeLog::print(line.c_str());
}
} // namespace

bool getSystemRunningFlag()
{
    return g_systemRunning.load(std::memory_order_acquire);
}

void setSystemRunningFlag(bool flag, const std::string& reason)
{
    printf("\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~setSystemRunningFlag~~~~~~~~~~~~~~~~~~~~~~~~~~~ Flag=%d "
           "Reason=%s\n",
           flag ? 1 : 0, reason.c_str());
    // The reason is in the log before any thread can see the flag fall.
    if (!flag)
        Logger::writeOnce(REBOOT_LOG, "SystemStop", reason.c_str(), REBOOT_LOG_MAX_BYTES, REBOOT_LOG_BACKUPS);
    g_systemRunning.store(flag, std::memory_order_release);
}

void rebootSystem(const std::string& reason)
{
    Logger::writeOnce(REBOOT_LOG, "Reboot", reason.c_str(), REBOOT_LOG_MAX_BYTES, REBOOT_LOG_BACKUPS);
    runSystemCommand("/factory_setting/reboot.sh &", SCRIPT_TIMEOUT_SEC);
}

void restartProgram(const std::string& reason)
{
    Logger::writeOnce(REBOOT_LOG, "Restart", reason.c_str(), REBOOT_LOG_MAX_BYTES, REBOOT_LOG_BACKUPS);
    runSystemCommand("sh /factory_setting/RestartProgram.sh &", SCRIPT_TIMEOUT_SEC);
}

void stopSystemFromSignal(const char* reason)
{
    writeFlagLine(false, reason);
    SignalSafeLog::writeOnce(REBOOT_LOG, "SystemStop", reason, REBOOT_LOG_MAX_BYTES);
    g_systemRunning.store(false, std::memory_order_release);
}

void rebootSystemFromSignal(const char* reason)
{
    SignalSafeLog::writeOnce(REBOOT_LOG, "Reboot", reason, REBOOT_LOG_MAX_BYTES);
    bool sent = false;
    sendCommand(SYSTEM_COMMAND_SOCKET, "/factory_setting/reboot.sh &", SCRIPT_TIMEOUT_SEC, Report::Silent, sent);
}

int getThreadId()
{
    return kwGettid();
}

int getProcessId()
{
    return static_cast<int>(getpid());
}

int runSystemCommand(const char* command, int timeoutSec)
{
    return runSystemCommandOn(SYSTEM_COMMAND_SOCKET, command, timeoutSec);
}

int runSystemCommand(const char* command, int timeoutSec, bool& sent)
{
    return sendCommand(SYSTEM_COMMAND_SOCKET, command, timeoutSec, Report::Perror, sent);
}

int runSystemCommandOn(const char* socketPath, const char* command, int timeoutSec)
{
    bool sent = false;
    return sendCommand(socketPath, command, timeoutSec, Report::Perror, sent);
}
