/*
 * Exercises KwThread through TestThread, whose run calls a test-supplied body that usually calls
 * signalStarted and then waits for quit or loops in cancellable pauses. The tests check what start
 * returns, how start waits for that signal, that the result is kept after the run ends, and that
 * the thread is registered in ThreadInfoManager while it runs. They also check the two ways a
 * thread is ended: stop, which cancels after its time-out and prints a kill line, and kill, which
 * cancels at once. Timings use a steady clock with margins around the expected waits, and the last
 * test reads back the scheduling policy chosen from the priority.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <stdexcept>
#include <string>

#include "CapturedOutput.h"
#include "LogLines.h"
#include "PrivateMnt.h"
#include "Privileges.h"
#include "TestThreads.h"
#include "core/KwMutex.h"
#include "core/KwMutexGuard.h"
#include "core/KwVariant.h"
#include "core/MutexRecord.h"
#include "core/MutexRecordGuard.h"
#include "core/PrintSwitch.h"
#include "system/SystemControl.h"
#include "thread/KwThread.h"
#include "thread/ThreadInfoManager.h"

namespace
{
// Shared body for tests that only need a live thread: signalStarted releases start, and
// waitForQuit keeps the thread running until quit() is called, so stop can end it without a
// time-out.
int signalAndWait(TestThread& self)
{
    self.signalStarted();
    self.waitForQuit();
    return 0;
}

// Sets the flag when it goes: shows that a cancelled thread's stack unwound.
class UnwindWitness
{
public:
    explicit UnwindWitness(std::atomic<bool>& flag) : m_flag(flag) {}
    ~UnwindWitness() { m_flag = true; }

private:
    std::atomic<bool>& m_flag;
};

// Gives the registry's name for tid; for an id no longer registered the tests expect
// "UnknownThread", since getThreadName fills the string even when it returns false.
std::string registeredName(int tid)
{
    std::string name;
    ThreadInfoManager::getInstance()->getThreadName(tid, name);
    return name;
}
} // namespace

TEST(KwThread, SecondStartOfARunningThreadIsRefused)
{
    TestThread thread(signalAndWait);
    EXPECT_EQ(0, thread.start());
    // A second start while the first run is still going returns -5 and leaves that run in place.
    EXPECT_EQ(-5, thread.start());
    EXPECT_TRUE(thread.isRunning());
    // quit before stop lets waitForQuit return, so stop joins a thread that ends by itself and
    // returns 0.
    thread.quit();
    EXPECT_EQ(0, thread.stop());
    EXPECT_FALSE(thread.isRunning());
}

TEST(KwThread, FinishedRunLeavesItsResultAndNothingToKill)
{
    TestThread thread([](TestThread& self) {
        self.signalStarted();
        return 7;
    });
    ASSERT_EQ(0, thread.start());
    // The body returns 7 right after signalling, so the thread ends on its own; eventually polls
    // until it has.
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    EXPECT_EQ(7, thread.getResult());
    // Once the run has ended, stop and kill have nothing to wait for or cancel: both must return 0
    // within 100 ms, print nothing and keep the result 7.
    CapturedOutput captured;
    const auto start = Clock::now();
    EXPECT_EQ(0, thread.stop());
    EXPECT_EQ(0, thread.kill());
    EXPECT_LT(millisecondsSince(start), 100);
    EXPECT_EQ("", captured.text());
    EXPECT_EQ(7, thread.getResult());
}

TEST(KwThread, StartWaitsUntilRunSignals)
{
    std::atomic<bool> signalled{false};
    TestThread thread([&signalled](TestThread& self) {
        // The 300 ms pause before signalStarted is what start must sit through; the check at 280
        // ms leaves a margin for clock granularity.
        pause(300);
        signalled = true;
        self.signalStarted();
        self.waitForQuit();
        return 0;
    });
    const auto start = Clock::now();
    ASSERT_EQ(0, thread.start());
    EXPECT_GE(millisecondsSince(start), 280);
    EXPECT_TRUE(signalled);
    EXPECT_TRUE(thread.isRunning());
    // The run has not returned yet, so getResult still gives 0.
    EXPECT_EQ(0, thread.getResult());
}

TEST(KwThread, RunThatNeverSignalsDoesNotHoldStartForEver)
{
    // The body returns 3 without ever calling signalStarted, yet start returns 0 and the result 3
    // is kept.
    TestThread thread([](TestThread&) { return 3; });
    ASSERT_EQ(0, thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    EXPECT_EQ(3, thread.getResult());
}

TEST(KwThread, ThreadIsRegisteredWhileItRuns)
{
    std::atomic<int> tid{0};
    std::string nameInside;
    TestThread thread(
        [&](TestThread& self) {
            tid = getThreadId();
            // Looked up from inside the run, the registry already holds the name given to the
            // constructor, so registration happens before run is called.
            nameInside = registeredName(tid);
            self.signalStarted();
            self.waitForQuit();
            return 0;
        },
        "doCycleWorks");
    ASSERT_EQ(0, thread.start());
    EXPECT_EQ(tid.load(), thread.getThreadId());
    EXPECT_EQ("doCycleWorks", nameInside);
    thread.quit();
    ASSERT_EQ(0, thread.stop());
    std::string name;
    // After stop the entry is gone: getThreadName returns false and fills in "UnknownThread".
    EXPECT_FALSE(ThreadInfoManager::getInstance()->getThreadName(tid, name));
    EXPECT_EQ("UnknownThread", name);
}

TEST(KwThread, StoppedThreadCanBeStartedAgain)
{
    std::atomic<int> runs{0};
    TestThread thread([&runs](TestThread& self) {
        self.signalStarted();
        return ++runs;
    });
    // Two rounds on one object: each start after a stop runs the body again, runs goes 1 then 2,
    // and getResult reflects the latest run.
    for (int expected : {1, 2}) {
        ASSERT_EQ(0, thread.start());
        ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
        EXPECT_EQ(0, thread.stop());
        EXPECT_EQ(expected, thread.getResult());
    }
}

TEST(KwThread, RunThatThrowsEndsTheThreadWithMinusOne)
{
    std::atomic<int> tid{0};
    TestThread thread([&](TestThread& self) -> int {
        tid = getThreadId();
        self.signalStarted();
        // An exception leaving run ends the thread with result -1, and its registry entry is
        // removed as on a normal return.
        throw std::runtime_error("broken");
    });
    ASSERT_EQ(0, thread.start());
    ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
    EXPECT_EQ(-1, thread.getResult());
    EXPECT_EQ("UnknownThread", registeredName(tid));
}

TEST(KwThread, KillCancelsAndWaitsUntilTheThreadHasUnwound)
{
    std::atomic<bool> unwound{false};
    std::atomic<int> tid{0};
    TestThread thread(
        [&](TestThread& self) {
            // The witness lives on the run's stack; its destructor sets unwound only if
            // cancellation unwinds that stack.
            UnwindWitness witness(unwound);
            tid = getThreadId();
            self.signalStarted();
            // The endless loop can only be left by cancellation at one of pause's cancellation
            // points.
            for (;;)
                pause(10);
            return 0;
        },
        "stubborn");
    ASSERT_EQ(0, thread.start());
    CapturedOutput captured;
    EXPECT_EQ(0, thread.kill());
    const std::string printed = captured.text();
    // The kill line names the thread, its POSIX handle recorded by TestThread::run and its kernel
    // thread id.
    EXPECT_EQ("!!!!!!!!!!!!kill thread(stubborn," + std::to_string(thread.handle()) + "," + std::to_string(tid) +
                  ")\n",
              printed);
    // kill returned only after the thread had ended: unwound and out of the registry.
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ("UnknownThread", registeredName(tid));
    // A cancelled run never returns, so the result stays 0.
    EXPECT_EQ(0, thread.getResult());
    // Nothing left to cancel.
    CapturedOutput again;
    EXPECT_EQ(0, thread.kill());
    EXPECT_EQ("", again.text());
}

// A run that ignores every request to end, holding a KwMutex and a bare
// MutexRecord: stop gives up after the time-out, logs the kill through the
// uninitialised system log ("Logger is not inition," where the print switch
// lets it through: always in Pelorin's variant), cancels, and every lock the
// thread held is free again.
TEST(KwThread, StopTimeOutKillsTheThreadAndFreesItsLocks)
{
    for (bool printSwitch : {true, false}) {
        // Both settings of the print switch are tried; whether the log line shows depends on it
        // and on KwVariant::printSwitch.
        setPrintEnabled(printSwitch);
        KwMutex frameworkMutex;
        MutexRecord bareMutex;
        std::atomic<int> tid{0};
        TestThread thread(
            [&](TestThread& self) {
                tid = getThreadId();
                // Both locks are taken in the run and never released by it, so the checks after
                // stop show that cancelling the thread freed them.
                KwMutexGuard guard(frameworkMutex, "Test", 1);
                MutexRecordGuard bareGuard(bareMutex);
                self.signalStarted();
                for (;;)
                    pause(10);
                return 0;
            },
            "doCycleWorks");
        // A one-second stop time-out: stop returns after roughly that, hence the 950 ms lower and
        // 4000 ms upper bounds.
        thread.setStopTimeout(1);
        ASSERT_EQ(0, thread.start());
        // earliest and logClockNow() bracket the time stamp that isLogLine accepts in the logged
        // line.
        const time_t earliest = time(nullptr);
        CapturedOutput captured;
        const auto start = Clock::now();
        EXPECT_EQ(0, thread.stop());
        const long waited = millisecondsSince(start);
        const std::string printed = captured.text();
        EXPECT_GE(waited, 950);
        EXPECT_LT(waited, 4000);

        const std::string killLine = "!!!!!!!!!!!!kill thread(doCycleWorks," + std::to_string(thread.handle()) +
                                     "," + std::to_string(tid) + ")\n";
        ASSERT_GE(printed.size(), killLine.size()) << printed;
        // The kill line comes last; everything before it is the log text, checked separately.
        EXPECT_EQ(killLine, printed.substr(printed.size() - killLine.size()));
        const std::string logged = printed.substr(0, printed.size() - killLine.size());
        if (printSwitch || !KwVariant::printSwitch) {
            const std::string prefix = "Logger is not inition,";
            ASSERT_EQ(prefix, logged.substr(0, prefix.size())) << printed;
            ASSERT_EQ('\n', logged.back());
            // Without the prefix and its newline, the text must be a KilledThread line naming the
            // thread and the place in KwThread that logged it.
            EXPECT_TRUE(isLogLine(logged.substr(prefix.size(), logged.size() - prefix.size() - 1), "KilledThread",
                                  "doCycleWorks,in KwThread,line 156", earliest, logClockNow()));
        } else {
            EXPECT_EQ("", logged);
        }
        EXPECT_FALSE(thread.isRunning());
        EXPECT_EQ("UnknownThread", registeredName(tid));
        // This thread can lock and unlock both mutexes, so the cancelled thread left neither held.
        EXPECT_EQ(0, frameworkMutex.lock("Test", 2));
        EXPECT_EQ(0, frameworkMutex.unlock("Test", 3));
        EXPECT_EQ(0, bareMutex.lock());
        EXPECT_EQ(0, bareMutex.unlock());
    }
}

TEST(KwThread, StopWaitsOnlyAboutASecondOnceTheSystemStops)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    // Clearing the running flag writes Reboot.log: in a private /mnt.
    const PrivateMntResult result = runWithPrivateMnt(
        [] {
            TestThread thread([](TestThread& self) {
                self.signalStarted();
                for (;;)
                    pause(10);
                return 0;
            });
            if (thread.start() != 0)
                return 1;
            // With the system-running flag cleared, stop gives the stuck thread only about a
            // second before ending it.
            setSystemRunningFlag(false, "test stop");
            const auto start = Clock::now();
            thread.stop();
            const long waited = millisecondsSince(start);
            // The child reports through standard output: a wait from 950 up to 3000 ms prints
            // "about 1 s", any other prints the milliseconds, so a failure shows the real figure.
            printf("waited=%s\n", waited >= 950 && waited < 3000 ? "about 1 s" : std::to_string(waited).c_str());
            // Status 2 would mean stop returned with the thread still running.
            return thread.isRunning() ? 2 : 0;
        },
        {});
    EXPECT_EQ(0, result.status);
    EXPECT_NE(std::string::npos, result.out.find("waited=about 1 s\n")) << result.out;
}

TEST(KwThread, PriorityAboveFortyNineSelectsRoundRobin)
{
    SKIP_UNLESS_REAL_TIME_ALLOWED();
    // Priority 49 keeps the default SCHED_OTHER policy at scheduling priority 0; 50 switches to
    // SCHED_RR at that policy's minimum priority.
    const struct
    {
        int priority;
        int policy;
        int schedPriority;
    } cases[] = {
        {49, SCHED_OTHER, 0},
        {50, SCHED_RR, sched_get_priority_min(SCHED_RR)},
    };
    for (const auto& c : cases) {
        std::atomic<int> policy{-1};
        std::atomic<int> schedPriority{-1};
        TestThread thread([&](TestThread& self) {
            int ownPolicy = -1;
            sched_param parameters{};
            // The run reads back its own policy and priority, as start applied them to the new
            // thread.
            pthread_getschedparam(pthread_self(), &ownPolicy, &parameters);
            policy = ownPolicy;
            schedPriority = parameters.sched_priority;
            self.signalStarted();
            return 0;
        });
        thread.setPriority(c.priority);
        EXPECT_EQ(c.priority, thread.getPriority());
        ASSERT_EQ(0, thread.start()) << "priority " << c.priority;
        ASSERT_TRUE(eventually([&] { return !thread.isRunning(); }));
        EXPECT_EQ(c.policy, policy) << "priority " << c.priority;
        EXPECT_EQ(c.schedPriority, schedPriority) << "priority " << c.priority;
    }
    // getMinPriority and getMaxPriority report the scheduler's SCHED_RR range.
    EXPECT_EQ(sched_get_priority_min(SCHED_RR), KwThread::getMinPriority());
    EXPECT_EQ(sched_get_priority_max(SCHED_RR), KwThread::getMaxPriority());
}
