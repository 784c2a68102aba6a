#ifndef GTHREAD_H
#define GTHREAD_H

#include <atomic>
#include <cstdint>
#include <string>

#include "core/KwMutex.h"
#include "core/SafePointer.h"
#include "core/function.h"
#include "thread/GThreadInfo.h"
#include "thread/KwThread.h"

// The framework's worker thread: start runs the setup callable in the
// caller's thread and starts a thread whose run calls the cycle callable over
// and over (with idle ticks of 1 s between calls, and a limit on the passes
// when set) until stop, a non-zero cycle result, the run limit, or the fall of
// the system running flag; stop then runs the teardown callable. The thread
// announces itself with a heartbeat record on the monitor FIFO when it starts,
// at most once a minute while it runs, and when it ends (unless switched off).
// A std::exception out of a callable goes to ThreadException.log and stops the
// whole system (the running flag falls, which ends every framework thread).
//
// The mutex serialises start and stop (taken before the base's state mutex).
// run takes no lock of its own: the words it shares with the controller (the
// record's state and thread id, the pass limit, the tick, the counters) are
// atomic. The FIFO path is class-wide, guarded by a lock of its own.
// Results: start/stop true/false; heartbeats 0, -202 (no monitor), or the
// channel's -1/-405.
class GThread : public KwThread
{
public:
    static constexpr const char* DEFAULT_FIFO_NAME = "/hd1/program/bin/threadchannel";
    static constexpr const char* EXCEPTION_LOG = "/mnt/mtd/log/ThreadException.log";
    static constexpr int DEFAULT_TIMEOUT_SEC = 210;

    /// The first GThread sets the FIFO path to DEFAULT_FIFO_NAME when none is set.
    GThread(const function<int>& cycle, const std::string& name, const function<int>& setup,
            const function<int>& teardown);
    /// A thread still running is reported ("force stop thread(...)") and stopped.
    ~GThread() noexcept override;

    /// Runs setup and starts the thread. @returns true when the loop runs (also
    /// when it already did: setup is not run again); false when setup failed
    /// or threw, or the thread could not be started.
    bool start();
    /// Ends the loop, waits for the thread (cancelling it after the time-out)
    /// and runs teardown when setup ran. @returns true when teardown was not
    /// due or returned 0; false when it failed or threw, or the thread could not be ended.
    bool stop();
    /// The time-out announced in heartbeats and the stop time-out, in seconds.
    void setTimeout(int seconds);
    void setHeartbeatEnabled(bool enabled) { m_bHeartbeatEnabled.store(enabled, std::memory_order_relaxed); }
    /// Loop passes of the next runs; 0 for no limit.
    void setRunCount(unsigned count) { m_nRemainingCycles.store(count, std::memory_order_relaxed); }
    /// Ticks of 1 s between two cycle calls.
    void setIdleTicks(unsigned ticks) { m_nIdleTicks.store(ticks, std::memory_order_relaxed); }
    int getLastResult() const { return m_nLastResult.load(std::memory_order_relaxed); }
    /// Cycle calls since the last start.
    unsigned getCycleCount() const { return m_nCycleCount.load(std::memory_order_relaxed); }
    bool isRunning() { return KwThread::isRunning(); }
    /// Sends a heartbeat of the thread's record under the thread's name. @returns as sendHeartbeat.
    int heartbeatNow();
    /// Writes the record as one frame on the monitor FIFO.
    /// @returns 0 (also when the heartbeat is off: nothing is opened), -202
    /// when the FIFO cannot be opened for writing, else the send's -1 or -405.
    int sendHeartbeat(const SafePointer<GThreadInfo>& info);

    /// Sets the monitor FIFO's path. A null path or one of 128 characters or
    /// more is a programming error: the program stops with an assertion.
    static void setThreadFifoName(const char* p_ThreadFifoName);
    /// Appends the text to ThreadException.log (10240 bytes, one backup).
    static void writeExceptionLog(const std::string& text);
    /// @returns the value in decimal.
    static std::string toText(int value);
    /// @returns 0: the setup and teardown of a thread that needs none.
    static int doNothing();

protected:
    int run() override;

private:
    /// The loop of run; a std::exception out of cycle is logged and stops the system.
    void runLoop();
    /// Whether this pass calls cycle: every (idleTicks + 1)-th tick, in 64 bits
    /// so that idleTicks 0xFFFFFFFF means the first tick only.
    bool isCycleTick() const;
    /// Sends the last heartbeat, up to three tries.
    void sendFinalHeartbeat();
    /// "thread(<name>,<id>) " as the exception texts begin.
    std::string threadText(int tid) const;
    /// Logs the text, waits 1 s and stops the system with the reason.
    static void stopSystemAfter(const std::string& text, const char* reason);
    static std::string getThreadFifoName();

    KwMutex m_mutex;
    function<int> m_setup;
    function<int> m_teardown;
    function<int> m_cycle;
    std::atomic<uint32_t> m_nRemainingCycles{0};
    std::atomic<int> m_nLastResult{0};
    SafePointer<GThreadInfo> m_pInfo;
    std::atomic<uint32_t> m_nCycleCount{0};
    bool m_bSetupDone = false;
    std::atomic<bool> m_bHeartbeatEnabled{true};
    std::atomic<uint32_t> m_nIdleTicks{0};
    std::atomic<uint32_t> m_nTick{0};

    static char m_ThreadFifoName[128];
};

#endif
