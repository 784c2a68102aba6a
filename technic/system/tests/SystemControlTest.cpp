/*
 * Tests the command-service client, runSystemCommandOn, against a CommandService test server in a
 * Sandbox, whose modes (running the command, a fixed answer, closing, a split reply, silence,
 * absence) drive each result the client can give. SystemControlProgramTest then runs the probe
 * program in the sandbox, where the fixed paths of Reboot.log and the reboot and restart scripts
 * exist, and checks its output, the log and the lines the service received. The last tests check
 * shellWord's quoting, as strings and through a real shell.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "CapturedOutput.h"
#include "CommandService.h"
#include "Eventually.h"
#include "ForkedChild.h"
#include "Sandbox.h"
#include "ThreadInterrupter.h"
#include "system/ShellWord.h"
#include "system/SystemControl.h"

namespace
{
class CommandClientTest : public testing::Test
{
protected:
    // The sandbox's socket seen from the host, so the test process reaches the same server the
    // sandboxed programs would.
    std::string socketPath() const { return m_sandbox.hostPath(CommandService::kSocketPath); }
    int run(const std::string& command, int timeoutSec = 5)
    {
        return runSystemCommandOn(socketPath().c_str(), command.c_str(), timeoutSec);
    }

    Sandbox m_sandbox;
};
} // namespace

TEST_F(CommandClientTest, StatusComesFromTheService)
{
    struct Case
    {
        CommandService::Mode mode;
        int32_t fixed;
        const char* command;
        int expected;
    };
    // Close, which answers with nothing, is the only mode giving -1; the others pass a status
    // through, the fixed -77 or the command's exit code, SplitReply included.
    const Case cases[] = {
        {CommandService::Mode::Run, 0, "exit 3", 3},
        {CommandService::Mode::Fixed, -77, "anything", -77},
        {CommandService::Mode::Close, 0, "exit 3", -1},
        {CommandService::Mode::SplitReply, 0, "exit 5", 5},
    };
    for (const Case& c : cases) {
        CommandService service(m_sandbox, c.mode, c.fixed);
        EXPECT_EQ(c.expected, run(c.command)) << c.command;
        EXPECT_EQ(std::vector<std::string>{c.command}, service.commands());
    }
}

TEST_F(CommandClientTest, CommandRunsInsideTheSandbox)
{
    m_sandbox.makeFolder("/mnt/mtd/Config");
    m_sandbox.writeFile("/mnt/mtd/Config/a.xml", "<a/>");
    CommandService service(m_sandbox);
    EXPECT_EQ(0, run("cp /mnt/mtd/Config/a.xml /mnt/mtd/Config/a.xml.bak"));
    EXPECT_EQ("<a/>", m_sandbox.readFile("/mnt/mtd/Config/a.xml.bak"));
}

TEST_F(CommandClientTest, SilentServiceTimesOut)
{
    CommandService service(m_sandbox, CommandService::Mode::Silence);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(-2, run("sleep 100", 1));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Bounds of 950 ms and 3 s show the 1 s time-out is kept, neither cut short nor much
    // stretched.
    EXPECT_GE(waited, std::chrono::milliseconds(950));
    EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(CommandClientTest, NoWaitSendsAndReturnsMinusTwo)
{
    CommandService service(m_sandbox, CommandService::Mode::Fixed, 9);
    // Zero and negative time-outs alike send and return at once with -2, so the service may not
    // have taken the lines yet; eventually waits for both.
    EXPECT_EQ(-2, run("true", 0));
    EXPECT_EQ(-2, run("false", -4));
    // Both were sent whole; the service takes them one after the other.
    EXPECT_TRUE(eventually([&] { return service.commands().size() >= 2; })) << "the service did not take both commands";
    EXPECT_EQ((std::vector<std::string>{"true", "false"}), service.commands());
}

TEST_F(CommandClientTest, LongTimeOutsAreWaitedOut)
{
    // Time-outs whose deadline or millisecond count pass 32 bits.
    for (int timeoutSec : {4294968, 2147483647}) {
        // 4294968 s is 4,294,968,000 ms, just past 2^32 - 1, and 2147483647 s passes it much
        // further; a wrapped count would end the wait within 1.5 s with -2, while a kept one waits
        // on until stop closes the service and the client gives -1.
        CommandService service(m_sandbox, CommandService::Mode::Silence);
        std::future<int> result = std::async(std::launch::async, [&] { return run("sleep 100", timeoutSec); });
        EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(1500))) << timeoutSec;
        // Still waiting when the service closes without a reply.
        service.stop();
        EXPECT_EQ(-1, result.get()) << timeoutSec;
    }
}

TEST_F(CommandClientTest, SignalDuringTheWaitRestartsIt)
{
    // The line is sent before the wait: a signal neither turns the answer
    // into -9 (not sent) nor stretches the time-out.
    {
        CommandService service(m_sandbox);
        ThreadInterrupter interrupter(pthread_self(), std::chrono::milliseconds(50));
        EXPECT_EQ(7, run("sleep 1; exit 7", 10));
    }
    {
        CommandService service(m_sandbox, CommandService::Mode::Silence);
        ThreadInterrupter interrupter(pthread_self(), std::chrono::milliseconds(50));
        const auto start = std::chrono::steady_clock::now();
        // Even with this thread interrupted, the silent service's 1 s time-out ends between 950 ms
        // and 3 s.
        EXPECT_EQ(-2, run("sleep 100", 1));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(950));
        EXPECT_LT(waited, std::chrono::seconds(3));
    }
}

TEST_F(CommandClientTest, AbsentServiceIsMinusNine)
{
    CommandService service(m_sandbox, CommandService::Mode::Absent);
    CapturedOutput errors(CapturedOutput::STDERR);
    EXPECT_EQ(-9, run("true"));
    EXPECT_EQ(0u, errors.text().find("connect_to_local_md: "));
}

TEST_F(CommandClientTest, EmptyAndOverlongCommandsAreNotSent)
{
    CommandService service(m_sandbox, CommandService::Mode::Fixed, 0);
    // 999 bytes is SystemCommandRequest::MAX_COMMAND_LENGTH; one byte more and the empty line both
    // give -9 and never reach the service, which records only the 999-byte line.
    const std::string longest(999, 'x');
    EXPECT_EQ(-9, run(""));
    // A cut command line would be another command: refused whole.
    EXPECT_EQ(-9, run(longest + "y"));
    EXPECT_EQ(0, run(longest));
    service.stop();
    EXPECT_EQ(std::vector<std::string>{longest}, service.commands());
}

TEST_F(CommandClientTest, ServiceThatHangsUpDoesNotKillTheProgram)
{
    // A server that accepts and closes at once: the client's send then meets
    // a closed peer, which must not raise SIGPIPE.
    const std::string path = socketPath();
    m_sandbox.makeFolder("/var/run");
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(listener, 64));
    // The server takes 20 connections and closes each at once without reading.
    std::thread server([listener] {
        for (int i = 0; i < 20; ++i) {
            int connection = accept(listener, nullptr, nullptr);
            close(connection);
        }
    });
    Child client([&path](const Channel&) {
        // SIGPIPE is set back to its default, which ends the process, so a send that raised it
        // would kill the child and finish would not give 0.
        signal(SIGPIPE, SIG_DFL);
        const std::string command(999, 'z');
        for (int i = 0; i < 20; ++i) {
            // Each of the 20 tries must give -1 (sent, no whole reply) or -9 (not sent).
            int result = runSystemCommandOn(path.c_str(), command.c_str(), 2);
            if (result != -1 && result != -9)
                return 1;
        }
        return 0;
    });
    EXPECT_EQ(0, client.finish());
    server.join();
    close(listener);
}

namespace
{
// Runs the system-control probe program in a sandbox with a command service.
class SystemControlProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log folder and both scripts named by the reboot and restart lines; each script only
        // writes a marker file in /mnt/mtd.
        m_sandbox.makeFolder("/mnt/mtd/log");
        m_sandbox.writeFile("/factory_setting/reboot.sh", "echo rebooted > /mnt/mtd/rebooted\n", 0755);
        m_sandbox.writeFile("/factory_setting/RestartProgram.sh", "echo restarted > /mnt/mtd/restarted\n", 0755);
    }
    SandboxResult probe(const std::string& action, const std::string& reason)
    {
        return m_sandbox.run(KW_PROGRAM_SYSTEM_CONTROL_PROBE, {action, reason});
    }
    std::string rebootLog() const
    {
        // A missing log reads as "", so a test can check that nothing was logged.
        return m_sandbox.exists("/mnt/mtd/log/Reboot.log") ? m_sandbox.readFile("/mnt/mtd/log/Reboot.log") : "";
    }

    Sandbox m_sandbox;
};

// setSystemRunningFlag's printed line up to the flag, which follows as 0 or 1, then " Reason=" and
// the reason.
const char* const FLAG_LINE_HEAD =
    "\n~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~setSystemRunningFlag~~~~~~~~~~~~~~~~~~~~~~~~~~~ Flag=";
} // namespace

TEST_F(SystemControlProgramTest, StoppingTheSystemIsLoggedBeforeTheFlagFalls)
{
    SandboxResult result = probe("stop", "GThread running exception.");
    EXPECT_EQ(0, result.status);
    // The flag line comes first, then the probe's own line: Reboot.log exists and the flag reads
    // 0; in the log the reason follows ",[SystemStop] ".
    EXPECT_EQ(std::string(FLAG_LINE_HEAD) + "0 Reason=GThread running exception.\nlogged=1 flag=0\n", result.out);
    const std::string log = rebootLog();
    EXPECT_NE(std::string::npos, log.find(",[SystemStop] GThread running exception.\n")) << log;
}

TEST_F(SystemControlProgramTest, SettingTheFlagTrueWritesNoLog)
{
    SandboxResult result = probe("run", "why");
    // Setting the flag true still prints the flag line but creates no Reboot.log (logged=0).
    EXPECT_EQ(std::string(FLAG_LINE_HEAD) + "1 Reason=why\nlogged=0 flag=1\n", result.out);
    EXPECT_EQ("", rebootLog());
}

TEST_F(SystemControlProgramTest, RebootAndRestartAreLoggedAndRunThroughTheService)
{
    CommandService service(m_sandbox);
    EXPECT_EQ(0, probe("reboot", "update done").status);
    EXPECT_EQ(0, probe("restart", "config changed").status);
    service.stop();
    // The reboot script is run directly and the restart script through sh, both ending in "&" so
    // the service's shell runs them in the background; the log tags them [Reboot] and [Restart].
    EXPECT_EQ((std::vector<std::string>{"/factory_setting/reboot.sh &", "sh /factory_setting/RestartProgram.sh &"}),
              service.commands());
    const std::string log = rebootLog();
    EXPECT_NE(std::string::npos, log.find(",[Reboot] update done\n")) << log;
    EXPECT_NE(std::string::npos, log.find(",[Restart] config changed\n")) << log;
}

TEST(ShellWord, PlainPathsStayAndOthersAreQuoted)
{
    // Letters, digits and _-+,=:@%./ stay bare; anything else is single-quoted, an embedded quote
    // becoming '\'' (close, escaped quote, reopen) and the empty path ''. A leading '-' gets "./"
    // in front, inside the quotes when the rest needs them; a '-' after a '/' is left as it is.
    const struct
    {
        const char* path;
        const char* word;
    } cases[] = {
        {"/mnt/mtd/Config/network.xml", "/mnt/mtd/Config/network.xml"},
        {"/hd1/a_b-c+d,e=f:g@h%i.bak", "/hd1/a_b-c+d,e=f:g@h%i.bak"},
        {"/mnt/my file", "'/mnt/my file'"},
        {"/mnt/a;reboot", "'/mnt/a;reboot'"},
        {"/mnt/$(id)", "'/mnt/$(id)'"},
        {"/mnt/it's", "'/mnt/it'\\''s'"},
        {"/mnt/*", "'/mnt/*'"},
        {"", "''"},
        // A leading '-' would be an option, quoted or not.
        {"-rf", "./-rf"},
        {"-", "./-"},
        {"-a b", "'./-a b'"},
        {"a/-b", "a/-b"},
        {"/-c", "/-c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.word, shellWord(c.path)) << c.path;
}

TEST(ShellWord, QuotedPathIsOneShellWord)
{
    // The path holds both quote kinds, ';', '$', backticks, a backslash, a newline and '*', and
    // popen hands the command line to /bin/sh.
    const std::string path = "/tmp/a b'c\"d;$e`f`\\g\nh*";
    // printf %s through the shell gives back the path byte for byte.
    const std::string command = "printf %s " + shellWord(path);
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, shell);
    std::string out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, shell)) > 0)
        out.append(buffer, n);
    pclose(shell);
    EXPECT_EQ(path, out);
}
