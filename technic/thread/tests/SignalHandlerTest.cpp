/*
 * Runs a probe program in a sandbox with one scenario per call, then checks its exit status, its
 * standard output, and the SignalError.log and Reboot.log it writes under the sandbox's
 * /mnt/mtd/log. Before each test the fixture makes that folder and records the start time. probe()
 * runs the program and requires empty standard error. expectSignalLines checks the two signal
 * lines and keeps the trace in m_strTrace so tests can compare it with standard output. Some tests
 * start a CommandService beforehand to record the commands the handler sends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "CommandService.h"
#include "LogLines.h"
#include "Sandbox.h"

// The fatal-signal handler, met by a probe program in a sandbox: its lines in
// SignalError.log (and on standard output), the system stop in Reboot.log,
// the reboot request to the command service, and the end of the process.

namespace
{
const char* const SIGNAL_LOG = "/mnt/mtd/log/SignalError.log";
const char* const REBOOT_LOG = "/mnt/mtd/log/Reboot.log";
// Pattern of the trace line: the PC and the fault address, then exactly ten stack words, each 0 or
// an upper-case hex number after 0X; the {9} group covers the nine words that a space follows.
const char* const TRACE = "PC:(0|0X[0-9A-F]+), ErrAddr:(0|0X[0-9A-F]+), Stack:((0|0X[0-9A-F]+) ){9}(0|0X[0-9A-F]+)";

class SignalHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sandbox.makeFolder("/mnt/mtd/log");
        // Caps each probe run at 20 seconds.
        m_sandbox.setTimeLimit(std::chrono::seconds(20));
        // Lower bound for the time stamps in the log lines.
        m_earliest = time(nullptr);
    }
    // A sanitizer's report on the handler (a call that is not
    // async-signal-safe, say) would show on standard error.
    SandboxResult probe(const std::vector<std::string>& args)
    {
        SandboxResult result = m_sandbox.run(KW_PROGRAM_THREAD_PROBE, args);
        EXPECT_EQ("", result.err);
        return result;
    }
    std::vector<std::string> logLines(const char* path) const
    {
        // A missing log gives an empty list rather than a read error.
        return m_sandbox.exists(path) ? splitLines(m_sandbox.readFile(path)) : std::vector<std::string>();
    }
    // The two lines of one signal in SignalError.log: who and what, then the trace.
    void expectSignalLines(const std::string& who)
    {
        const std::vector<std::string> lines = logLines(SIGNAL_LOG);
        ASSERT_EQ(2u, lines.size()) << m_sandbox.readFile(SIGNAL_LOG);
        EXPECT_TRUE(isLogLine(lines[0], "SignalError", who, m_earliest, logClockNow()));
        // The prefix runs up to and including ",[SignalError] ", whose 15 characters the +15
        // covers; with "x" appended it becomes a line isLogLine can check, so only the stamp and
        // tag are verified and the rest is the trace.
        const std::string prefix = lines[1].substr(0, lines[1].find(",[SignalError] ") + 15);
        EXPECT_TRUE(isLogLine(prefix + "x", "SignalError", "x", m_earliest, logClockNow())) << lines[1];
        m_strTrace = lines[1].substr(prefix.size());
        EXPECT_TRUE(std::regex_match(m_strTrace, std::regex(TRACE))) << m_strTrace;
    }

    Sandbox m_sandbox;
    time_t m_earliest = 0;
    std::string m_strTrace;
};

// The banner setSystemRunningFlag prints through "Reason=" when the flag is cleared; tests append
// the reason text.
const char* const FLAG_LINE = "\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~setSystemRunningFlag~~~~~~~~~~~~~~~~~~~~~~~~~~~ "
                              "Flag=0 Reason=";
} // namespace

TEST_F(SignalHandlerTest, AbortWithoutRebootLogsAndStopsTheSystem)
{
    // The service records each command the probe sends; for abort with "1" it must record none.
    CommandService service(m_sandbox, CommandService::Mode::Fixed, 0);
    const SandboxResult result = probe({"abort", "1"});
    EXPECT_EQ(0, result.status) << result.err;
    expectSignalLines("thread(main) received a signal info(IOT Trap (4.2 BSD))");
    // Standard output carries the two signal lines, the flag banner with its reason, then the
    // probe's own report that the handler returned with the flag cleared.
    EXPECT_EQ("thread(main) received a signal info(IOT Trap (4.2 BSD))\n" + m_strTrace + "\n" + FLAG_LINE +
                  "Thread recv signal error .\nreturned flag=0\n",
              result.out);
    const std::vector<std::string> reboot = logLines(REBOOT_LOG);
    ASSERT_EQ(1u, reboot.size());
    EXPECT_TRUE(isLogLine(reboot[0], "SystemStop", "Thread recv signal error .", m_earliest, logClockNow()));
    service.stop();
    EXPECT_TRUE(service.commands().empty());
}

TEST_F(SignalHandlerTest, FaultRequestsARebootAndEndsTheProcess)
{
    CommandService service(m_sandbox, CommandService::Mode::Fixed, 0);
    const SandboxResult result = probe({"fault", "0"});
    // Status 255 and no "returned" print: the handler ends the process instead of returning to the
    // probe.
    EXPECT_EQ(255, result.status) << result.err;
    expectSignalLines("thread(main) received a signal info(Invalid memory segment access (ANSI))");
    // The handler sleeps between these two prints before ending; their order is checked.
    EXPECT_NE(std::string::npos, result.out.find("SIGBUS or SIGSEGV or SIGFPE or SIGILL , sleep  ...\n"
                                                 "SIGBUS or SIGSEGV or SIGFPE or SIGILL , after sleep !\n"))
        << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("returned"));
    const std::vector<std::string> reboot = logLines(REBOOT_LOG);
    ASSERT_EQ(2u, reboot.size());
    EXPECT_TRUE(isLogLine(reboot[0], "SystemStop", "Thread recv signal error .", m_earliest, logClockNow()));
    EXPECT_TRUE(isLogLine(reboot[1], "Reboot", "", m_earliest, logClockNow()));
    service.stop();
    // The only command sent is the reboot script, run in the background.
    EXPECT_EQ(std::vector<std::string>{"/factory_setting/reboot.sh &"}, service.commands());
}

TEST_F(SignalHandlerTest, HangupIsOnlyLoggedOnceTheSystemHasStopped)
{
    const SandboxResult result = probe({"hangup"});
    EXPECT_EQ(0, result.status) << result.err;
    expectSignalLines("thread(main) received a signal info(Hangup (POSIX))");
    // The probe reports a hangup ignored while the system runs; after its own stop (reason
    // "probe") a hangup is logged, giving the two signal lines.
    EXPECT_NE(std::string::npos, result.out.find("ignored while running\n")) << result.out;
    EXPECT_NE(std::string::npos, result.out.find("returned flag=0\n")) << result.out;
    // Only the probe's own stop: a hangup neither stops nor reboots.
    const std::vector<std::string> reboot = logLines(REBOOT_LOG);
    ASSERT_EQ(1u, reboot.size());
    EXPECT_TRUE(isLogLine(reboot[0], "SystemStop", "probe", m_earliest, logClockNow()));
}

TEST_F(SignalHandlerTest, PipeAndInterruptArePassedOver)
{
    const SandboxResult result = probe({"ignored"});
    EXPECT_EQ(0, result.status) << result.err;
    // The flag stays 1 and neither log is created: these signals are passed over entirely.
    EXPECT_EQ("alive flag=1\n", result.out);
    EXPECT_FALSE(m_sandbox.exists(SIGNAL_LOG));
    EXPECT_FALSE(m_sandbox.exists(REBOOT_LOG));
}

TEST_F(SignalHandlerTest, UnregisteredThreadIsUnknownAndItsStackNotWalked)
{
    const SandboxResult result = probe({"stranger"});
    EXPECT_EQ(0, result.status) << result.err;
    expectSignalLines("thread(UnknownThread) received a signal info(IOT Trap (4.2 BSD))");
    // A thread missing from the registry gets "UnknownThread", and all ten stack words are 0
    // because no walk is done.
    EXPECT_EQ(", Stack:0 0 0 0 0 0 0 0 0 0", m_strTrace.substr(m_strTrace.find(", Stack:")));
}

TEST_F(SignalHandlerTest, ThreadIsNamedAsTheRegistryNamesItNow)
{
    // Renamed, or named by another thread, and longer than any fixed copy of
    // a name would hold.
    const std::string longName = "renamed-" + std::string(300, 'x');
    // Each case pairs a probe scenario with the name the handler must print; the name of 300 x's
    // is longer than any fixed-size copy would hold.
    const struct
    {
        const char* scenario;
        std::string name;
    } cases[] = {
        {"renamed", longName},
        {"registered-by-main", "worker"},
        {"registered-by-main", longName},
        {"renamed-by-main", longName},
    };
    for (const auto& c : cases) {
        // The log is removed between cases so expectSignalLines sees only this run's two lines.
        std::remove(m_sandbox.hostPath(SIGNAL_LOG).c_str());
        const SandboxResult result = probe({c.scenario, c.name});
        EXPECT_EQ(0, result.status) << c.scenario << ": " << result.err;
        const std::string who = "thread(" + c.name + ") received a signal info(IOT Trap (4.2 BSD))";
        SCOPED_TRACE(c.scenario);
        expectSignalLines(who);
        // The who line must open standard output (find returns 0).
        EXPECT_EQ(0u, result.out.find(who + "\n")) << result.out;
        EXPECT_NE(std::string::npos, result.out.find("returned\n")) << result.out;
    }
}

TEST_F(SignalHandlerTest, HandlerDoesNotWaitForStdio)
{
    // A tighter 4-second limit: a handler that blocked on the stdio lock the probe holds would
    // time out here.
    m_sandbox.setTimeLimit(std::chrono::seconds(4));
    const SandboxResult result = probe({"stdio-held"});
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(0, result.status) << result.err;
    expectSignalLines("thread(main) received a signal info(IOT Trap (4.2 BSD))");
    EXPECT_NE(std::string::npos, result.out.find("handled\n")) << result.out;
}

TEST_F(SignalHandlerTest, TimeoutDumpMakesEachFrameworkThreadLogItself)
{
    const SandboxResult result = probe({"dump"});
    EXPECT_EQ(0, result.status) << result.err;
    // Only "sleeper" is counted as a time-out thread, so exactly one thread is signalled and logs
    // itself, and the printed count is 1.
    expectSignalLines("thread(sleeper) received a signal info(Hangup (POSIX))");
    EXPECT_NE(std::string::npos, result.out.find("timeout thread name:\nsleeper\ntimeoutThreadCount 1\n"
                                                 "pthread_kill for debug timeout thread ...\n"))
        << result.out;
}
