#ifndef THREAD_INFO_MANAGER_H
#define THREAD_INFO_MANAGER_H

#include <pthread.h>
#include <signal.h>

#include <map>
#include <string>

#include "core/KwMutex.h"
#include "core/Singlton.h"

// The process-wide registry of running framework threads (kernel thread id ->
// name and POSIX handle), with the fatal-signal handler that reports a
// thread's name, the signal and a short stack trace and then stops the system,
// and a diagnostic that sends SIGHUP to every registered thread.
//
// One KwMutex guards both maps. The signal handler never takes it: every
// change of the names also replaces a copy of them (ThreadNameTable) that the
// handler reads without a lock, so it names any registered thread by its
// current name, whoever registered or renamed it; a thread that registers
// itself also leaves its stack bounds in its own thread-local slot, without
// which its stack is not walked. The handler's calls are async-signal-safe
// throughout, so a signal that interrupts a thread holding the registry, the
// allocator or stdio cannot hang it.
class ThreadInfoManager : public Singlton<ThreadInfoManager>
{
public:
    /// Name of a thread the registry does not know.
    static constexpr const char* UNKNOWN_THREAD = "UnknownThread";
    static constexpr const char* SIGNAL_LOG = "/mnt/mtd/log/SignalError.log";
    static constexpr unsigned SIGNAL_LOG_MAX_BYTES = 102400;

    /// The registry, from the tracking allocator.
    static ThreadInfoManager* create();
    ~ThreadInfoManager() override = default;

    /// Enters the thread; an id already present keeps its old entries.
    /// Registering the calling thread also gives the signal handler its stack.
    void registerThread(int tid, const std::string& name, pthread_t handle);
    /// Erases the thread from both maps.
    void unregisterThread(int tid);
    /// @returns true and the name; false and "UnknownThread" when not registered.
    bool getThreadName(int tid, std::string& out);
    /// Replaces the name (the handle stays), for the signal handler too.
    void setThreadName(int tid, const std::string& name);
    /// Sends SIGHUP to up to ten registered threads that have a handle, so
    /// that each logs its stack (once the system running flag is false and
    /// the handler is installed), and prints what it did.
    void dumpTimeoutThreads();

    /// @returns the text of the signal number (Linux on ARM), "Unknown SignalId" for others.
    static const char* getSignalName(int signal);
    /// Appends the text to SignalError.log (102400 bytes, one backup) and prints it.
    static void writeSignalLog(const std::string& text);
    /// Registers the calling thread (handle 0) and installs onSignal for
    /// SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGPIPE, SIGABRT, SIGKILL, SIGHUP,
    /// SIGSTOP and SIGINT (the kernel refuses SIGKILL and SIGSTOP).
    /// @returns the last sigaction result (0, or -1).
    static int installSignalHandlers(const std::string& mainThreadName, int noReboot);
    /// The handler. Passes over SIGINT, SIGPIPE, SIGTERM, SIGSTOP and SIGIO,
    /// and SIGHUP while the system runs. Otherwise logs "thread(<name>)
    /// received a signal info(<signal>)", then the trace line; a SIGHUP ends
    /// there. Any other signal stops the system and requests a reboot (unless
    /// noReboot); SIGSEGV, SIGBUS, SIGFPE and SIGILL then end the process
    /// after 1 s with status 255.
    static void onSignal(int signal, siginfo_t* info, void* context);

private:
    ThreadInfoManager() = default;

    std::map<int, std::string> m_mapNames;
    std::map<int, pthread_t> m_mapHandles;
    KwMutex m_mutex;
};

#endif
