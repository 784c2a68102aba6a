#ifndef KW_THREAD_H
#define KW_THREAD_H

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <string>

#include "core/KwMutex.h"

// The framework's base thread object: a detached POSIX thread that runs the
// subclass's run(), entered in the ThreadInfoManager for as long as it runs.
// start returns once run has called signalStarted (or the thread has ended);
// stop waits for the thread to end on its own (the subclass asks it to end
// first) and cancels it after the stop time-out.
//
// The state mutex guards the handle, the result, the running flag and the
// start handshake; changes of them are announced on a condition. A
// cancelled thread unwinds (every scoped guard on its stack releases its
// lock); like one that returned, it leaves the registry and clears its state
// as it exits, and kill waits for that. The kernel thread id is a word the
// thread writes for others.
// A subclass's destructor must end its thread (stop) before its own members go.
//
// Results: start 0 / -5 already running / -2 creation failed; stop and kill 0
// once the thread has ended, -1 when a cancelled thread has not ended in time.
class KwThread
{
public:
    static constexpr int DEFAULT_PRIORITY = 49;
    static constexpr int DEFAULT_STOP_TIMEOUT_SEC = 20;
    /// How long kill waits for a cancelled thread to end.
    static constexpr int KILL_WAIT_MS = 5000;

    KwThread() = default;
    /// Stops the thread; one that cannot be ended is waited for without limit,
    /// since it runs on this object.
    virtual ~KwThread();
    KwThread(const KwThread&) = delete;
    KwThread& operator=(const KwThread&) = delete;

    /// Creates the thread and waits until run has called signalStarted.
    /// A priority above 49 runs it with SCHED_RR at the lowest real-time priority.
    /// @returns 0 started, -5 already running, -2 thread creation failed.
    int start();
    /// Waits up to the stop time-out (about 1 s once the system running flag
    /// is false) for the thread to end, then logs "KilledThread" and kills it.
    /// @returns 0 once ended (at once when not running); -1 as kill.
    int stop();
    /// Cancels a running thread and waits up to KILL_WAIT_MS for it to end.
    /// @returns 0 when no thread is left (none ran: nothing printed); -1 when it has not ended in time.
    int kill();
    /// Ends start's wait; run calls it first.
    void signalStarted();
    bool isRunning();
    /// @returns 0 while running, else run's result (-1 when run threw a std::exception).
    int getResult();
    const std::string& getName() const { return m_strName; }
    /// Names the thread; call before start.
    void setName(const std::string& name) { m_strName = name; }
    /// The kernel thread id of the last thread started, 0 before.
    int getThreadId() const { return m_nTid.load(std::memory_order_relaxed); }
    void setPriority(int priority) { m_nPriority = priority; }
    int getPriority() const { return m_nPriority; }
    void setStopTimeout(int seconds) { m_nStopTimeoutSec.store(seconds, std::memory_order_relaxed); }
    int getStopTimeout() const { return m_nStopTimeoutSec.load(std::memory_order_relaxed); }
    static int getMinPriority();
    static int getMaxPriority();

protected:
    /// The thread's work; must call signalStarted first. @returns the result getResult gives.
    virtual int run() = 0;
    /// Waits until the thread has ended, at most timeoutMs (a negative value: without limit).
    /// @returns whether it has ended.
    bool waitForEnd(int timeoutMs);

private:
    class ExitRecord;

    static void* entry(void* self);
    /// The thread's last step: it leaves the registry, then its state says ended.
    void finishRun(int tid, bool returned, int result);
    /// run, with a std::exception out of it taken as result -1 (anything
    /// else thrown ends the program, as an uncaught exception does).
    int runCatching();

    pthread_t m_handle = 0;
    int m_nResult = 0;
    bool m_bRunning = false;
    bool m_bStartSignalled = false;
    std::atomic<int> m_nTid{0};
    KwMutex m_stateMutex;
    std::condition_variable_any m_stateChanged;
    std::string m_strName;
    int m_nPriority = DEFAULT_PRIORITY;
    std::atomic<int> m_nStopTimeoutSec{DEFAULT_STOP_TIMEOUT_SEC};
};

#endif
