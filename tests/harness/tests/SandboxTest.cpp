/*
 * Runs small shell commands through Sandbox and checks what a run observes from inside and what it
 * leaves on the host. Files and folders placed with writeFile and makeFolder appear to the program
 * at their absolute paths. Each SandboxResult carries the exit status, the captured standard
 * output and error, and whether the time limit struck. Further tests check that writes stay out of
 * the host's own paths, that extra /proc entries stand beside the real procfs, and that a bound
 * pseudo-terminal reaches the host. The last tests check that the world folder, and a size-limited
 * file system mounted in it, are gone once the sandbox is destroyed.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "PseudoTerminal.h"
#include "Sandbox.h"

namespace
{
// Uses lstat, so a dangling symbolic link at the path still counts as present.
bool hostHas(const std::string& path)
{
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0;
}

TEST(SandboxTest, ProgramSeesTheWorldAtAbsolutePathsAndWritesIntoIt)
{
    Sandbox sandbox;
    sandbox.writeFile("/mnt/mtd/code/factory_setting/machineinfo.ini", "HardwareCode=123456\n");
    sandbox.makeFolder("/hd1/program/bin");
    const SandboxResult result =
        sandbox.run("/bin/sh",
                    {"-c", "cat /mnt/mtd/code/factory_setting/machineinfo.ini; pwd; echo oops >&2;"
                           " echo written > /hd1/moduleConfig.xml; exit 3"},
                    "/hd1/program/bin");
    EXPECT_EQ(3, result.status);
    EXPECT_EQ("HardwareCode=123456\n/hd1/program/bin\n", result.out);
    EXPECT_EQ("oops\n", result.err);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ("written\n", sandbox.readFile("/hd1/moduleConfig.xml"));
    // A shell killed by a signal reports 128 plus the signal number: SIGKILL is 9, so the expected
    // status is 137.
    EXPECT_EQ(128 + 9, sandbox.runShell("kill -9 $$").status);
}

TEST(SandboxTest, NothingReachesTheHostsPaths)
{
    Sandbox sandbox;
    // The process id makes the name unique to this test process, so the ASSERT_FALSE checks below
    // hold when test processes run side by side.
    const std::string stray = "/kwharness-stray-" + std::to_string(getpid());
    ASSERT_FALSE(hostHas(stray));
    ASSERT_FALSE(hostHas("/tmp" + stray));
    const SandboxResult result =
        sandbox.runShell("mkdir " + stray + " && touch /tmp" + stray + " && ! touch /usr/kwharness-stray 2>/dev/null");
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_FALSE(hostHas(stray));
    EXPECT_FALSE(hostHas("/tmp" + stray));
    EXPECT_FALSE(hostHas("/usr/kwharness-stray"));
}

TEST(SandboxTest, HungProgramIsKilledAtTheTimeLimit)
{
    Sandbox sandbox;
    sandbox.setTimeLimit(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    const SandboxResult result = sandbox.runShell("echo started; sleep 60");
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(-1, result.status);
    EXPECT_EQ("started\n", result.out);
    // A bound far below the 60-second sleep shows that the run was killed, not left to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(SandboxTest, WorldProcEntriesStandBesideTheRealProcfs)
{
    Sandbox sandbox;
    sandbox.writeFile("/proc/gio/gio38", "1\n");
    // The /proc/self/maps check shows that the added /proc/gio entry does not hide the real
    // procfs.
    const SandboxResult result = sandbox.runShell("cat /proc/gio/gio38 && test -r /proc/self/maps && echo maps");
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("1\nmaps\n", result.out);
}

TEST(SandboxTest, PseudoTerminalsWorkInsideAndABoundOneIsTheHosts)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());

    Sandbox sandbox;
    sandbox.bindDevice(line.slavePath(), "/dev/ttyS0");
    // script(1) runs tty(1) on a pseudo-terminal it opens through /dev/ptmx.
    const SandboxResult result = sandbox.runShell("printf camera > /dev/ttyS0 && script -qec tty /dev/null");
    EXPECT_EQ(0, result.status) << result.err;
    // A find result of 0 means the output begins with "/dev/pts/".
    EXPECT_EQ(0u, result.out.find("/dev/pts/")) << result.out;
    // Seven zeroed bytes, so the six bytes read leave a terminating null for EXPECT_STREQ.
    char received[7] = {};
    pollfd ready = {line.master(), POLLIN, 0};
    ASSERT_EQ(1, poll(&ready, 1, 5000));
    EXPECT_EQ(6, read(line.master(), received, 6));
    EXPECT_STREQ("camera", received);
}

TEST(SandboxTest, WorldIsRemovedWithTheSandbox)
{
    std::string world;
    {
        Sandbox sandbox;
        sandbox.writeFile("/mnt/mtd/log/x.log", "x");
        world = sandbox.world();
        EXPECT_TRUE(hostHas(world + "/mnt/mtd/log/x.log"));
    }
    EXPECT_FALSE(hostHas(world));
}

// A small file system in the world: the runs (and so the command service's)
// meet it full, a removed filler frees it, and it goes with the sandbox.
TEST(SandboxTest, SmallFileSystemFillsUpForEveryRunAndGoesWithTheSandbox)
{
    constexpr size_t size = 64 * 1024;
    std::string world;
    {
        Sandbox sandbox;
        world = sandbox.world();
        sandbox.mountFileSystem("/mnt/mtd/log", size);
        sandbox.writeFile("/mnt/mtd/log/kept", "kept");
        const size_t filled = sandbox.fillFileSystem("/mnt/mtd/log/filler");
        // The filler takes more than half but never more than the mount's size, because the file
        // system's own bookkeeping uses part of it.
        EXPECT_GT(filled, size / 2);
        EXPECT_LE(filled, size);

        SandboxResult result = sandbox.runShell("head -c 8192 /dev/zero > /mnt/mtd/log/new");
        EXPECT_NE(0, result.status);
        EXPECT_NE(std::string::npos, result.err.find("No space left")) << result.err;
        // An empty read shows that none of the 8192 bytes reached the full file system.
        EXPECT_EQ("", sandbox.readFile("/mnt/mtd/log/new"));
        EXPECT_EQ("kept", sandbox.readFile("/mnt/mtd/log/kept"));

        // The filler is removed through its host path, so space is freed before the next run
        // starts.
        std::filesystem::remove(sandbox.hostPath("/mnt/mtd/log/filler"));
        result = sandbox.runShell("echo new > /mnt/mtd/log/new");
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("new\n", sandbox.readFile("/mnt/mtd/log/new"));
    }
    EXPECT_FALSE(hostHas(world));
}
} // namespace
