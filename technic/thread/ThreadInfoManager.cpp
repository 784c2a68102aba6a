#include "thread/ThreadInfoManager.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "core/KwMutexGuard.h"
#include "core/KwNew.h"
#include "core/Platform.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "log/SignalSafeLog.h"
#include "log/SignalSafeText.h"
#include "system/SystemControl.h"
#include "thread/ThreadNameTable.h"
#include "thread/stack_trace.h"

namespace
{
// Signals below 30 that the handler passes over without a word: SIGINT,
// SIGPIPE, SIGTERM, SIGSTOP and SIGIO (bits 2, 13, 15, 19, 29).
constexpr uint32_t IGNORED_SIGNALS = 0x2008a004;
constexpr int IGNORED_SIGNALS_BELOW = 30;
// The trace line holds at most this many characters.
constexpr size_t TRACE_TEXT_LIMIT = 255;
constexpr size_t MAX_DUMPED_THREADS = 10;
// The signals installSignalHandlers takes over, in its order.
constexpr int HANDLED_SIGNALS[] = {SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGPIPE, SIGABRT, SIGKILL, SIGHUP, SIGSTOP, SIGINT};

// What the fatal-signal handler knows of the stack of the thread it runs in.
// Only the thread itself writes it, with the id cleared meanwhile, so a
// handler that interrupts the write finds no bounds rather than half of them.
// Constant-initialised, so reading it in a handler allocates nothing.
struct OwnStack
{
    volatile sig_atomic_t m_nTid;
    StackBounds m_bounds;
};
thread_local OwnStack t_ownStack{};

// The registry's names as the handler reads them, kept in step by every
// change of the registry. Constant-initialised and never destroyed, so a
// handler finds it before the registry exists and while the program exits.
union SignalNames
{
    constexpr SignalNames() : m_table() {}
    ~SignalNames() {}
    ThreadNameTable m_table;
};
SignalNames g_signalNames;

// Set once by installSignalHandlers; read by the handler.
std::atomic<int> g_nNoReboot{0};

StackBounds currentStackBounds()
{
    StackBounds bounds;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return bounds;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) {
        bounds.m_nLow = kwAddress(low);
        bounds.m_nHigh = bounds.m_nLow + size;
    }
    pthread_attr_destroy(&attributes);
    return bounds;
}

// The calling thread tells its own signal handler where its stack lies.
void recordOwnStack(int tid)
{
    t_ownStack.m_nTid = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_ownStack.m_bounds = currentStackBounds();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_ownStack.m_nTid = tid;
}

// Whether the slot describes the calling thread (a forked child inherits its
// parent's slot, with the parent's id).
bool knowsOwnStack()
{
    return t_ownStack.m_nTid != 0 && t_ownStack.m_nTid == getThreadId();
}

void logSignalLine(std::initializer_list<const char*> text)
{
    SignalSafeLog::writeOnce(ThreadInfoManager::SIGNAL_LOG, "SignalError", text,
                             ThreadInfoManager::SIGNAL_LOG_MAX_BYTES);
    SignalSafeLog::print(text);
}

bool isIgnoredSignal(int signal)
{
    return signal >= 0 && signal < IGNORED_SIGNALS_BELOW && ((IGNORED_SIGNALS >> signal) & 1u) != 0;
}

bool isFault(int signal)
{
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
}

// "PC:%#lX, ErrAddr:%#lX, Stack:%#lX ..." with the ten trace words, at most 255 characters.
void addTrace(SignalSafeText& text, const FaultContext& fault, const unsigned long (&words)[TRACE_WORDS])
{
    text.add("PC:").addHex(fault.m_nPc).add(", ErrAddr:").addHex(fault.m_nFaultAddress).add(", Stack:");
    for (size_t i = 0; i < TRACE_WORDS; ++i) {
        if (i != 0)
            text.add(" ");
        text.addHex(words[i]);
    }
    text.truncate(TRACE_TEXT_LIMIT);
}

// The handler's work, with async-signal-safe calls only. The first line is
// out before the frames are walked.
void handleSignal(int signal, const void* context)
{
    if (isIgnoredSignal(signal))
        return;
    if (signal == SIGHUP && getSystemRunningFlag())
        return;
    {
        const ThreadNameTable::Reader names(g_signalNames.m_table);
        const char* name = names.find(getThreadId());
        logSignalLine({"thread(", name != nullptr ? name : ThreadInfoManager::UNKNOWN_THREAD,
                       ") received a signal info(", ThreadInfoManager::getSignalName(signal), ")"});
    }

    const FaultContext fault = readFaultContext(context);
    unsigned long words[TRACE_WORDS] = {};
    // Without the thread's stack bounds no frame can be read safely.
    if (knowsOwnStack())
        walkFrames(fault.m_nFramePointer, nativeFrameLayout(), t_ownStack.m_bounds, MemoryWordReader(), words);
    SignalSafeText trace;
    addTrace(trace, fault, words);
    logSignalLine({trace.c_str()});

    if (signal == SIGHUP)
        return;
    stopSystemFromSignal("Thread recv signal error .");
    if (g_nNoReboot.load(std::memory_order_relaxed) == 0)
        rebootSystemFromSignal("");
    if (isFault(signal)) {
        SignalSafeLog::print("SIGBUS or SIGSEGV or SIGFPE or SIGILL , sleep  ...");
        sleepFor(TimeValue(1, 0));
        SignalSafeLog::print("SIGBUS or SIGSEGV or SIGFPE or SIGILL , after sleep !");
        // Not exit(): its handlers and destructors would take the locks the
        // faulting code may hold. The status is exit(-1)'s.
        _exit(255);
    }
}
} // namespace

ThreadInfoManager* ThreadInfoManager::create()
{
    return new ("ThreadInfoManager", 54) ThreadInfoManager;
}

void ThreadInfoManager::registerThread(int tid, const std::string& name, pthread_t handle)
{
    {
        KwMutexGuard guard(m_mutex, "ThreadInfoManager", 59);
        if (m_mapNames.emplace(tid, name).second)
            g_signalNames.m_table.publish(m_mapNames);
        m_mapHandles.emplace(tid, handle);
    }
    if (tid == getThreadId())
        recordOwnStack(tid);
}

void ThreadInfoManager::unregisterThread(int tid)
{
    if (tid == getThreadId())
        t_ownStack.m_nTid = 0;
    KwMutexGuard guard(m_mutex, "ThreadInfoManager", 66);
    if (m_mapNames.erase(tid) != 0)
        g_signalNames.m_table.publish(m_mapNames);
    m_mapHandles.erase(tid);
}

bool ThreadInfoManager::getThreadName(int tid, std::string& out)
{
    KwMutexGuard guard(m_mutex, "ThreadInfoManager", 73);
    const auto found = m_mapNames.find(tid);
    if (found == m_mapNames.end()) {
        out = UNKNOWN_THREAD;
        return false;
    }
    out = found->second;
    return true;
}

void ThreadInfoManager::setThreadName(int tid, const std::string& name)
{
    KwMutexGuard guard(m_mutex, "ThreadInfoManager", 389);
    m_mapNames.erase(tid);
    m_mapNames.emplace(tid, name);
    g_signalNames.m_table.publish(m_mapNames);
}

void ThreadInfoManager::dumpTimeoutThreads()
{
    struct Target
    {
        int m_nTid;
        pthread_t m_handle;
    };
    std::vector<Target> targets;
    {
        KwMutexGuard guard(m_mutex, "ThreadInfoManager", 246);
        for (const auto& [tid, handle] : m_mapHandles) {
            if (targets.size() == MAX_DUMPED_THREADS)
                break;
            const auto name = m_mapNames.find(tid);
            if (handle == 0 || name == m_mapNames.end() || name->second.empty())
                continue;
            puts("timeout thread name:");
            puts(name->second.c_str());
            targets.push_back({tid, handle});
        }
    }
    if (targets.empty())
        return;
    printf("timeoutThreadCount %d\n", static_cast<int>(targets.size()));
    for (const Target& target : targets) {
        int error = ESRCH;
        {
            // A thread leaves the registry before it ends, so while the lock
            // is held a registered handle names a live thread.
            KwMutexGuard guard(m_mutex, "ThreadInfoManager", 261);
            const auto found = m_mapHandles.find(target.m_nTid);
            if (found != m_mapHandles.end() && pthread_equal(found->second, target.m_handle))
                error = pthread_kill(target.m_handle, SIGHUP);
        }
        if (error == 0) {
            puts("pthread_kill for debug timeout thread ...");
            sleepFor(TimeValue(1, 0));
        } else if (error == ESRCH) {
            puts("the specified thread did not exists or already quit");
        } else {
            printf("pthread_kill ret err %d\n", error);
        }
    }
}

const char* ThreadInfoManager::getSignalName(int signal)
{
    switch (signal) {
    case 1:
        return "Hangup (POSIX)";
    case 2:
        return "Terminal interrupt (ANSI)";
    case 3:
        return "Terminal quit (POSIX)";
    case 4:
        return "Illegal instruction (ANSI)";
    case 5:
        return "Trace trap (POSIX)";
    case 6:
        return "IOT Trap (4.2 BSD)";
    case 7:
        return "BUS error (4.2 BSD)";
    case 8:
        return "Floating point exception (ANSI)";
    case 9:
        return "Kill(can't be caught or ignored) (POSIX)";
    case 10:
        return "User defined signal 1 (POSIX)";
    case 11:
        return "Invalid memory segment access (ANSI)";
    case 15:
        return "Termination (ANSI)";
    case 16:
        return "Stack fault";
    case 25:
        return "File size limit exceeded (4.2 BSD)";
    default:
        return "Unknown SignalId";
    }
}

void ThreadInfoManager::writeSignalLog(const std::string& text)
{
    SignalSafeLog::prepareClock();
    logSignalLine({text.c_str()});
}

int ThreadInfoManager::installSignalHandlers(const std::string& mainThreadName, int noReboot)
{
    g_nNoReboot.store(noReboot, std::memory_order_relaxed);
    SignalSafeLog::prepareClock();
    getInstance()->registerThread(getThreadId(), mainThreadName, 0);
    struct sigaction action = {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    int result = 0;
    for (int signal : HANDLED_SIGNALS)
        result = sigaction(signal, &action, nullptr);
    return result;
}

void ThreadInfoManager::onSignal(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    handleSignal(info != nullptr ? info->si_signo : signal, context);
    errno = savedErrno;
}
