/*
 * Drives GThread through Hooks, whose setup, teardown and cycle count their calls and answer as
 * each test sets them up before start. The fixture tests cover the run count, idle ticks, repeated
 * start and stop, heartbeat frames on a test FIFO, cancelling a hung cycle and the size limit of
 * the FIFO name. The GThreadLogTest cases run inside runWithPrivateMnt. They then check the lines
 * in ThreadException.log and Reboot.log, the printed output and the system running flag after
 * failing or throwing hooks and after destroying a running thread.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "LogLines.h"
#include "PrivateMnt.h"
#include "Privileges.h"
#include "ScopedTempDir.h"
#include "TestFifo.h"
#include "TestThreads.h"
#include "core/KwMutexGuard.h"
#include "core/function.h"
#include "system/SystemControl.h"
#include "thread/GThread.h"

namespace
{
// The three callables of a framework thread: they count their calls and
// answer as the test sets them up (before start).
class Hooks
{
public:
    // The call is counted before the hook throws or answers, so a throwing setup still counts as
    // having run.
    int setup()
    {
        ++m_nSetups;
        if (m_strSetupThrows != nullptr)
            throw std::runtime_error(m_strSetupThrows);
        return m_nSetupResult;
    }
    int teardown()
    {
        ++m_nTeardowns;
        if (m_strTeardownThrows != nullptr)
            throw std::runtime_error(m_strTeardownThrows);
        return m_nTeardownResult;
    }
    int cycle()
    {
        // The call number passed on starts at 1; the time is stored under the lock because the
        // worker thread appends while the test thread reads.
        const int call = ++m_nCycles;
        {
            std::lock_guard<std::mutex> lock(m_callsLock);
            m_callTimes.push_back(Clock::now());
        }
        return m_onCycle(call);
    }
    // Returns a copy taken under the lock, so the test can look at it while the thread keeps
    // running.
    std::vector<Clock::time_point> callTimes()
    {
        std::lock_guard<std::mutex> lock(m_callsLock);
        return m_callTimes;
    }

    // By default a cycle pauses for 10 and returns 0, so the loop keeps going until its run count
    // or a stop ends it.
    std::function<int(int call)> m_onCycle = [](int) {
        pause(10);
        return 0;
    };
    int m_nSetupResult = 0;
    int m_nTeardownResult = 0;
    const char* m_strSetupThrows = nullptr;
    const char* m_strTeardownThrows = nullptr;
    // The counters are atomic because the worker thread writes them while the test thread reads
    // them.
    std::atomic<int> m_nSetups{0};
    std::atomic<int> m_nTeardowns{0};
    std::atomic<int> m_nCycles{0};

private:
    std::mutex m_callsLock;
    std::vector<Clock::time_point> m_callTimes;
};

// Binds the member function to this Hooks object through its address, so the object must outlive
// any thread that uses the result.
function<int> hook(Hooks& hooks, int (Hooks::*method)())
{
    return function<int>(bind_funcobj0<int, Hooks>(method, &hooks));
}

// A framework thread on the hooks, with its heartbeat off unless asked.
class HookedThread : public GThread
{
public:
    // The heartbeat is off unless asked for, so most tests send no frames at all.
    HookedThread(Hooks& hooks, const std::string& name, bool heartbeat = false)
        : GThread(hook(hooks, &Hooks::cycle), name, hook(hooks, &Hooks::setup), hook(hooks, &Hooks::teardown))
    {
        setHeartbeatEnabled(heartbeat);
    }
};

class GThreadTest : public testing::Test
{
protected:
    // No test may reach the system's monitor FIFO.
    void SetUp() override { GThread::setThreadFifoName(m_dir.file("no-monitor").c_str()); }

    ScopedTempDir m_dir;
};

// "YYYY-MM-DD hh:mm:ss,[title] text" lines of a log file, checked in order.
testing::AssertionResult holdsLines(const std::string& content, const std::string& title,
                                    const std::vector<std::string>& texts)
{
    // The number of lines must match exactly, so an extra logged line also fails the check.
    const std::vector<std::string> lines = splitLines(content);
    if (lines.size() != texts.size())
        return testing::AssertionFailure() << "log holds \"" << content << "\"";
    for (size_t i = 0; i < texts.size(); ++i) {
        // The result of the first failing line is returned as it is, with its own message.
        testing::AssertionResult line = isLogLine(lines[i], title, texts[i], 0, logClockNow());
        if (!line)
            return line;
    }
    return testing::AssertionSuccess();
}

/// The number printed after "<key>=" in the text.
std::string printedValue(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key + "=");
    // "?" never equals a real thread id, so a missing key makes the log comparison fail instead of
    // matching an empty id.
    if (at == std::string::npos)
        return "?";
    const size_t start = at + key.size() + 1;
    // The value runs to the next newline, or to the end of the text when there is none, because
    // substr clamps npos minus start to the rest.
    return text.substr(start, text.find('\n', start) - start);
}

const char* const EXCEPTION_LOG = "/mnt/mtd/log/ThreadException.log";
const char* const REBOOT_LOG = "/mnt/mtd/log/Reboot.log";
} // namespace

TEST_F(GThreadTest, RunCountEndsTheThreadByItself)
{
    Hooks hooks;
    HookedThread thread(hooks, "worker");
    // With a run count of 5 the loop ends by itself after five cycles, without any stop.
    thread.setRunCount(5);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    EXPECT_EQ(5, hooks.m_nCycles);
    // getCycleCount agrees with the hooks' own count.
    EXPECT_EQ(5u, thread.getCycleCount());
    EXPECT_EQ(0, thread.getLastResult());
    // A stop after the loop has ended by itself still returns true and runs the one teardown.
    EXPECT_TRUE(thread.stop());
    EXPECT_EQ(1, hooks.m_nSetups);
    EXPECT_EQ(1, hooks.m_nTeardowns);
}

TEST_F(GThreadTest, FailingCycleEndsTheLoop)
{
    Hooks hooks;
    // The third call fails; the loop ends there, so no fourth cycle runs, and the failing result
    // is kept.
    hooks.m_onCycle = [](int call) { return call == 3 ? -1 : 0; };
    HookedThread thread(hooks, "worker");
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    EXPECT_EQ(3, hooks.m_nCycles);
    EXPECT_EQ(-1, thread.getLastResult());
    EXPECT_TRUE(thread.stop());
}

TEST_F(GThreadTest, IdleTicksSpaceTheCycleCalls)
{
    Hooks hooks;
    HookedThread thread(hooks, "worker");
    // Ticks 0 and 3 call cycle; ticks 1 and 2 sleep a second each.
    thread.setIdleTicks(2);
    // The run count counts ticks, idle ones included, so four ticks give only two cycle calls.
    thread.setRunCount(4);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }, 6000));
    const std::vector<Clock::time_point> calls = hooks.callTimes();
    ASSERT_EQ(2u, calls.size());
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(calls[1] - calls[0]).count();
    // Two idle ticks of one second each separate the calls; 1950 allows 50 ms of timer slack.
    EXPECT_GE(gap, 1950);
    EXPECT_LT(gap, 4000);
    EXPECT_TRUE(thread.stop());
}

TEST_F(GThreadTest, LargestIdleTickCountCallsCycleOnTheFirstTickOnly)
{
    Hooks hooks;
    HookedThread thread(hooks, "worker");
    // With the largest idle count only tick 0 calls cycle; the second tick of the run count is
    // idle, so the loop ends after one call.
    thread.setIdleTicks(0xFFFFFFFFu);
    thread.setRunCount(2);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    EXPECT_EQ(1, hooks.m_nCycles);
    EXPECT_TRUE(thread.stop());
}

TEST_F(GThreadTest, StartingARunningThreadRunsNoSetup)
{
    Hooks hooks;
    HookedThread thread(hooks, "worker");
    ASSERT_TRUE(thread.start());
    // Starting again while running returns true and runs no second setup.
    EXPECT_TRUE(thread.start());
    EXPECT_EQ(1, hooks.m_nSetups);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_TRUE(thread.stop());
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(1, hooks.m_nTeardowns);
    // Teardown is due once per setup.
    EXPECT_TRUE(thread.stop());
    EXPECT_EQ(1, hooks.m_nTeardowns);
}

// The loop has ended but the thread is still sending its last heartbeats
// (into a full pipe, a second each): a start then must not report a loop that
// will never run; it waits for the end and starts anew.
TEST_F(GThreadTest, StartWhileTheEndedLoopWindsDownRunsAgain)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    fifo.fill();
    // The count before the thread starts, so a later rise means the thread's writer holds the pipe
    // open.
    const int testsOwn = fifo.descriptorsOpen();
    GThread::setThreadFifoName(fifo.path().c_str());
    Hooks hooks;
    HookedThread thread(hooks, "worker", true);
    // With one cycle, the loop ends right after it, leaving only the final heartbeat to send.
    thread.setRunCount(1);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return hooks.m_nCycles == 1; }));
    // The first heartbeat went before the cycle: the pipe held open now is
    // the last one's, sent once the loop has ended.
    ASSERT_TRUE(eventually([&] { return fifo.descriptorsOpen() > testsOwn; }));
    ASSERT_TRUE(thread.isRunning());
    EXPECT_TRUE(thread.start());
    // A second setup, and then a second cycle, show that this start waited for the old thread and
    // began a new loop.
    EXPECT_EQ(2, hooks.m_nSetups);
    EXPECT_TRUE(eventually([&] { return hooks.m_nCycles >= 2; }));
    // Heartbeats without a monitor fail at once.
    fifo.closeReader();
    // With no reader left, stop is not held up by heartbeats.
    EXPECT_TRUE(thread.stop());
}

TEST_F(GThreadTest, HeartbeatFramesAnnounceStartAndEnd)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    GThread::setThreadFifoName(fifo.path().c_str());
    Hooks hooks;
    HookedThread thread(hooks, "doCycleWorks", true);
    thread.setTimeout(300);
    thread.setRunCount(1);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    // The record carries the worker's thread id, which is known only after start.
    const uint32_t tid = static_cast<uint32_t>(thread.getThreadId());
    const auto frame = [tid](uint8_t state) {
        // The 4-byte length 32 in host order, then the record: the big-endian id, the state, the
        // big-endian timeout 300 (0x01 0x2C), a zero extra and the name.
        std::vector<uint8_t> bytes = {0x20, 0, 0, 0,
                                      static_cast<uint8_t>(tid >> 24), static_cast<uint8_t>(tid >> 16),
                                      static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid),
                                      state, 0, 0, 0,
                                      0, 0, 0x01, 0x2C,
                                      0, 0, 0, 0, 0, 0, 0, 0};
        for (char c : std::string("doCycleWorks"))
            bytes.push_back(static_cast<uint8_t>(c));
        return bytes;
    };
    // State 1 is sent as the loop starts and state 2 as it ends, one frame each with nothing in
    // between.
    std::vector<uint8_t> expected = frame(1);
    const std::vector<uint8_t> ended = frame(2);
    for (uint8_t byte : ended)
        expected.push_back(byte);
    EXPECT_EQ(expected, fifo.readAll());
    // On demand, with the record as it stands.
    EXPECT_EQ(0, thread.heartbeatNow());
    EXPECT_EQ(ended, fifo.readAll());
    EXPECT_TRUE(thread.stop());
}

TEST_F(GThreadTest, HeartbeatOffOpensNoFifo)
{
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    GThread::setThreadFifoName(fifo.path().c_str());
    Hooks hooks;
    HookedThread thread(hooks, "worker", false);
    thread.setRunCount(2);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    // With the heartbeat off, heartbeatNow returns 0 and sends nothing.
    EXPECT_EQ(0, thread.heartbeatNow());
    EXPECT_TRUE(thread.stop());
    // A writer that had opened the pipe would have left a frame.
    EXPECT_TRUE(fifo.readAll().empty());
}

TEST_F(GThreadTest, HeartbeatWithoutMonitorIsMinus202)
{
    Hooks hooks;
    HookedThread thread(hooks, "worker", true);
    // No pipe at all, then a pipe nobody reads.
    EXPECT_EQ(-202, thread.heartbeatNow());
    TestFifo fifo;
    ASSERT_TRUE(fifo.ready());
    fifo.closeReader();
    GThread::setThreadFifoName(fifo.path().c_str());
    // Both cases give the same code.
    EXPECT_EQ(-202, thread.heartbeatNow());
}

TEST_F(GThreadTest, StopCancelsACycleThatHangsAndFreesItsLock)
{
    KwMutex sessionMutex;
    Hooks hooks;
    // The cycle takes the mutex and never returns, so only cancellation can end it.
    hooks.m_onCycle = [&sessionMutex](int) {
        KwMutexGuard guard(sessionMutex, "MCUSession", 1);
        for (;;)
            pause(10);
        return 0;
    };
    HookedThread thread(hooks, "doCycleWorks");
    // A time-out of 1 bounds how long stop waits on the hung cycle before the kill it prints.
    thread.setTimeout(1);
    ASSERT_TRUE(thread.start());
    ASSERT_TRUE(eventually([&] { return hooks.m_nCycles == 1; }));
    CapturedOutput captured;
    EXPECT_TRUE(thread.stop());
    const std::string printed = captured.text();
    EXPECT_NE(std::string::npos, printed.find("!!!!!!!!!!!!kill thread(doCycleWorks,")) << printed;
    EXPECT_FALSE(thread.isRunning());
    // The teardown still runs once after the kill.
    EXPECT_EQ(1, hooks.m_nTeardowns);
    // Taking and releasing the mutex succeeds, so the killed cycle did not leave it held.
    EXPECT_EQ(0, sessionMutex.lock("Test", 1));
    EXPECT_EQ(0, sessionMutex.unlock("Test", 2));
}

TEST_F(GThreadTest, FifoNameMustFitItsArray)
{
    // 127 characters fit and 128 do not, so the name array holds 128 bytes: 127 characters and the
    // NUL.
    const std::string longest(127, 'p');
    GThread::setThreadFifoName(longest.c_str());
    // EXPECT_DEATH matches a regular expression, hence the escaped parentheses and asterisk.
    const char* const assertion = "GThread:399: static void GThread::setThreadFifoName\\(const char\\*\\): Assertion "
                                  "`__null != p_ThreadFifoName && strlen\\(p_ThreadFifoName\\) < "
                                  "sizeof\\(m_ThreadFifoName\\)' failed";
    const std::string tooLong(128, 'p');
    EXPECT_DEATH(GThread::setThreadFifoName(tooLong.c_str()), assertion);
    // A null name fails the same assertion, whose first test stops before strlen is reached.
    EXPECT_DEATH(GThread::setThreadFifoName(nullptr), assertion);
}

// What writes ThreadException.log and Reboot.log runs with a private /mnt.

TEST(GThreadLogTest, FailingSetupIsLoggedAndNothingRuns)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    // The lambda's return value comes back as status and its printed output as out, and the listed
    // files can be read from the result afterwards.
    const PrivateMntResult result = runWithPrivateMnt(
        [] {
            Hooks hooks;
            hooks.m_nSetupResult = 3;
            HookedThread thread(hooks, "worker");
            // Printed so that the log line can be matched to the calling thread's id, which is the
            // id a failed setup is logged with.
            printf("caller=%d\n", getThreadId());
            // A setup result of 3 makes start fail, leaves nothing running and calls no cycle.
            if (thread.start() || thread.isRunning() || hooks.m_nCycles != 0)
                return 1;
            // Setup ran, so a stop still tears down.
            return thread.stop() && hooks.m_nTeardowns == 1 ? 0 : 2;
        },
        {EXCEPTION_LOG, REBOOT_LOG});
    ASSERT_EQ(0, result.status) << result.out;
    EXPECT_TRUE(holdsLines(result.file(EXCEPTION_LOG), "ThreadException",
                           {"thread(worker," + printedValue(result.out, "caller") + ") setup failed. result= 3"}));
    // A setup that only fails, without throwing, leaves Reboot.log unwritten.
    EXPECT_FALSE(result.has(REBOOT_LOG));
}

TEST(GThreadLogTest, FailingTeardownIsLogged)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const PrivateMntResult result = runWithPrivateMnt(
        [] {
            Hooks hooks;
            hooks.m_nTeardownResult = 4;
            HookedThread thread(hooks, "worker");
            if (!thread.start())
                return 1;
            printf("worker=%d\n", thread.getThreadId());
            // A failing teardown makes stop return false.
            return thread.stop() ? 2 : 0;
        },
        {EXCEPTION_LOG, REBOOT_LOG});
    ASSERT_EQ(0, result.status) << result.out;
    // This line names the worker thread's id, unlike the setup case.
    EXPECT_TRUE(holdsLines(result.file(EXCEPTION_LOG), "ThreadException",
                           {"thread(worker," + printedValue(result.out, "worker") + ") teardown failed,result=4"}));
    EXPECT_FALSE(result.has(REBOOT_LOG));
}

TEST(GThreadLogTest, ExceptionFromSetupOrTeardownStopsTheSystem)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const struct
    {
        bool inSetup;
        const char* logText;
        const char* reason;
    } cases[] = {
        {true, ") setup exception,massage[no port]", "GThread setup exception."},
        {false, ") teardown exception,massage[no port]", "GThread teardown exception."},
    };
    for (const auto& c : cases) {
        const PrivateMntResult result = runWithPrivateMnt(
            [&c] {
                Hooks hooks;
                (c.inSetup ? hooks.m_strSetupThrows : hooks.m_strTeardownThrows) = "no port";
                HookedThread thread(hooks, "worker");
                printf("caller=%d\n", getThreadId());
                const bool started = thread.start();
                printf("worker=%d\n", thread.getThreadId());
                // A throwing setup makes start fail; a throwing teardown lets start succeed and
                // makes stop fail.
                if (started == c.inSetup)
                    return 1;
                if (!c.inSetup && thread.stop())
                    return 2;
                // Either exception clears the system running flag.
                return getSystemRunningFlag() ? 3 : 0;
            },
            {EXCEPTION_LOG, REBOOT_LOG});
        ASSERT_EQ(0, result.status) << result.out;
        // The setup case logs the caller's id and the teardown case logs the worker's id.
        const std::string tid = printedValue(result.out, c.inSetup ? "caller" : "worker");
        EXPECT_TRUE(holdsLines(result.file(EXCEPTION_LOG), "ThreadException", {"thread(worker," + tid + c.logText}));
        // Each case also writes one SystemStop line whose reason names the hook.
        EXPECT_TRUE(holdsLines(result.file(REBOOT_LOG), "SystemStop", {c.reason}));
    }
}

// One framework thread's cycle throws: the exception is logged, the running
// flag falls (logged to Reboot.log as SystemStop), and every framework loop
// of the process ends.
TEST(GThreadLogTest, FailingHookStopsEveryFrameworkThread)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const PrivateMntResult result = runWithPrivateMnt(
        [] {
            Hooks failing;
            failing.m_onCycle = [](int call) -> int {
                if (call == 3)
                    throw std::runtime_error("broken");
                pause(10);
                return 0;
            };
            Hooks bystander;
            HookedThread doCycleWorks(failing, "doCycleWorks");
            HookedThread other(bystander, "other");
            // other starts first, so it is already looping when doCycleWorks throws on its third
            // cycle.
            if (!other.start() || !doCycleWorks.start())
                return 1;
            printf("worker=%d\n", doCycleWorks.getThreadId());
            // Both loops have up to 10000 to end, the bystander's included, although its own hooks
            // never fail.
            const bool bothEnded =
                eventually([&] { return !doCycleWorks.isRunning() && !other.isRunning(); }, 10000);
            if (!bothEnded || getSystemRunningFlag())
                return 2;
            // Both teardowns succeed, so both stops return true after the loops have ended.
            return doCycleWorks.stop() && other.stop() ? 0 : 3;
        },
        {EXCEPTION_LOG, REBOOT_LOG});
    ASSERT_EQ(0, result.status) << result.out;
    EXPECT_TRUE(holdsLines(result.file(EXCEPTION_LOG), "ThreadException",
                           {"thread(doCycleWorks," + printedValue(result.out, "worker") +
                            ") running exception,message[broken]"}));
    EXPECT_TRUE(holdsLines(result.file(REBOOT_LOG), "SystemStop", {"GThread running exception."}));
    // The flag change is also printed, with Flag=0 and the same reason.
    EXPECT_NE(std::string::npos, result.out.find("setSystemRunningFlag~~~~~~~~~~~~~~~~~~~~~~~~~~~ Flag=0 "
                                                 "Reason=GThread running exception.\n"));
}

TEST(GThreadLogTest, DestroyingARunningThreadForcesAStop)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    const PrivateMntResult result = runWithPrivateMnt(
        [] {
            Hooks hooks;
            {
                HookedThread thread(hooks, "worker");
                if (!thread.start())
                    return 1;
                printf("worker=%d\n", thread.getThreadId());
            }
            // Leaving the scope destroyed the running thread, which ran its teardown exactly once.
            return hooks.m_nTeardowns == 1 ? 0 : 2;
        },
        {EXCEPTION_LOG});
    ASSERT_EQ(0, result.status) << result.out;
    // The forced stop is both printed and logged with the worker's id.
    const std::string text = "force stop thread(worker," + printedValue(result.out, "worker") + ")";
    EXPECT_NE(std::string::npos, result.out.find(text + "\n")) << result.out;
    EXPECT_TRUE(holdsLines(result.file(EXCEPTION_LOG), "ThreadException", {text}));
}
