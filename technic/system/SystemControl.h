#ifndef SYSTEM_CONTROL_H
#define SYSTEM_CONTROL_H

#include <cstdint>
#include <string>

// System control for the framework programs: the process-wide running flag
// that every framework thread loop watches, the reboot and restart requests
// (each recorded in Reboot.log), thread and process ids, and the client of
// the outside command service, which runs shell command lines for a program.

/// The command service's socket.
extern const char* const SYSTEM_COMMAND_SOCKET;

// The request frame on the command service's socket (one connection per
// command): the text's length, then the text without a terminating NUL.
// The reply is one signed 32-bit status. Both in host byte order.
struct SystemCommandRequest
{
    static constexpr uint32_t MAX_COMMAND_LENGTH = 999;

    uint32_t m_nLength;
    // followed by m_nLength bytes of command text
};

/// The running flag: true from start until a thread or handler stops the system.
bool getSystemRunningFlag();
/// Prints the change, records a stop with its reason in Reboot.log, then stores the flag.
void setSystemRunningFlag(bool flag, const std::string& reason);
/// Records the request in Reboot.log and asks the command service to run the reboot script.
void rebootSystem(const std::string& reason);
/// Records the request in Reboot.log and asks the command service to restart the main program.
void restartProgram(const std::string& reason);
/// setSystemRunningFlag(false, reason) for a signal handler: the same line on
/// standard output and in Reboot.log, written with async-signal-safe calls only.
void stopSystemFromSignal(const char* reason);
/// rebootSystem for a signal handler: the Reboot.log line and the request to
/// the command service (its status awaited up to 30 s), with async-signal-safe
/// calls only; failures are not reported.
void rebootSystemFromSignal(const char* reason);
/// The caller's kernel thread id.
int getThreadId();
int getProcessId();

/// Sends the command line to the command service and waits up to timeoutSec for its status
/// (any int: the wait is timed in 64 bits). A signal during the wait does not end it.
/// @returns the service's status (-1 when it closed without a whole reply); -2 when
/// timeoutSec <= 0 (sent, not awaited) or no reply came in time; -9 for an empty or
/// over-long command, no service or a failed send (in each, the line was not sent
/// whole), or a failed wait.
int runSystemCommand(const char* command, int timeoutSec);
/// runSystemCommand that also tells whether the line was sent whole: false
/// for every -9 but that of a failed wait, true for every other result.
int runSystemCommand(const char* command, int timeoutSec, bool& sent);
/// runSystemCommand on another socket; tests point the client at their own server.
int runSystemCommandOn(const char* socketPath, const char* command, int timeoutSec);

#endif
