/*
 * Checks the platform layer in two places: in this process, where its ioctl and file-call wrappers
 * are linked in, and in a probe program run in a Sandbox with the shared layer preloaded. Faults
 * are named through KW_PLATFORM_FAIL for a sandboxed run and through ScopedPlatformFault
 * in-process. A faulted call fails with EIO. Driver requests are logged, and platformRecords and
 * parsePlatformLog read them back. Each table case makes its own Sandbox, so its log and world
 * hold only that run's results.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "ForkedChild.h"
#include "PlatformFault.h"
#include "PlatformLog.h"
#include "PseudoTerminal.h"
#include "Sandbox.h"

// This executable links the platform layer's object, so its ioctl is the one
// called here; the driver requests go through the shared layer that the
// sandbox preloads into a program.
namespace
{
// qemu-user answers a request it does not know itself, with ENOSYS; the
// kernel answers ENOTTY for a request that a file does not take.
const int kUnknownRequestError = std::string(KW_SANDBOX_EMULATOR).empty() ? ENOTTY : ENOSYS;

// Seconds on the monotonic clock. A recorded call's time must fall between readings taken just
// before and just after its run.
double monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

TEST(KwPlatformTest, LineStatusOfPseudoTerminalIsTransmitterEmptyElseTheRealAnswer)
{
    PseudoTerminal line;
    ASSERT_TRUE(line.isOpen());
    const int slave = open(line.slavePath().c_str(), O_RDWR | O_NOCTTY);
    // Nobody reads the master, so "abc" is still pending, yet the layer reports the transmitter
    // empty.
    ASSERT_EQ(3, write(slave, "abc", 3));
    unsigned int status = 0xFFFFFFFFu;
    EXPECT_EQ(0, ioctl(slave, TIOCSERGETLSR, &status));
    EXPECT_EQ(static_cast<unsigned int>(TIOCSER_TEMT), status);

    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    // The sentinel shows that a refused request leaves status untouched.
    status = 0xFFFFFFFFu;
    EXPECT_EQ(-1, ioctl(pipeFds[0], TIOCSERGETLSR, &status));
    EXPECT_EQ(ENOTTY, errno);
    EXPECT_EQ(0xFFFFFFFFu, status);
    // On a pipe, the request that the cases send to /dev/gpio_wtd is not the layer's, so the
    // system answers it as unknown.
    EXPECT_EQ(-1, ioctl(pipeFds[0], 0xC028670Eu, nullptr)) << "not the watchdog node";
    EXPECT_EQ(kUnknownRequestError, errno);
    int available = -1;
    // A request the layer does not take goes to the real ioctl: an empty pipe has 0 bytes to read.
    EXPECT_EQ(0, ioctl(pipeFds[0], FIONREAD, &available));
    EXPECT_EQ(0, available);
    for (int fd : {slave, pipeFds[0], pipeFds[1]})
        close(fd);
}

TEST(KwPlatformTest, DriverRequestsAreRecordedAndAnswered)
{
    struct Case
    {
        const char* device;
        const char* request;
        const char* failing; // KW_PLATFORM_FAIL
        int error;           // 0: answered 0
        bool recorded;
    };
    // A device fails only when it is named in the comma-separated list; csl3 still answers 0
    // though gpio_wtd is named. c028670e on csl4 and 5401 on csl5 are not recorded, and the
    // system's own error comes back.
    const Case cases[] = {
        {"/dev/gpio_wtd", "c028670e", "", 0, true},
        {"/dev/gpio_wtd", "c028670e", "/dev/csl2,/dev/gpio_wtd", EIO, true},
        {"/dev/csl2", "cc40", "", 0, true},
        {"/dev/csl3", "cc41", "/dev/gpio_wtd", 0, true},
        {"/dev/csl6", "cc40", "/dev/csl6", EIO, true},
        {"/dev/csl4", "c028670e", "", kUnknownRequestError, false},
        {"/dev/csl5", "5401", "", ENOTTY, false},
    };
    for (const Case& call : cases) {
        Sandbox sandbox;
        sandbox.writeFile(call.device, "");
        sandbox.setEnv("KW_PLATFORM_FAIL", call.failing);
        const double before = monotonicNow();
        const SandboxResult result = sandbox.run(KW_PROGRAM_KWPROBE, {call.device, call.request});
        const double after = monotonicNow();
        const std::string what = std::string(call.device) + " " + call.request + ": " + result.err;
        EXPECT_EQ(0, result.status) << what;
        EXPECT_EQ(call.error == 0 ? "result=0 errno=0\n" : "result=-1 errno=" + std::to_string(call.error) + "\n",
                  result.out)
            << what;
        const std::vector<PlatformRecord> records = sandbox.platformRecords();
        ASSERT_EQ(call.recorded ? 1u : 0u, records.size()) << what;
        if (call.recorded) {
            EXPECT_EQ(call.device, records[0].device);
            // The table writes requests in hex, so "cc40" parses to 0xCC40.
            EXPECT_EQ(std::stoul(call.request, nullptr, 16), records[0].request);
            EXPECT_EQ(call.error != 0, records[0].failed);
            // 1 ms of slack is allowed on either side of the run's window.
            EXPECT_LE(before - 0.001, records[0].time);
            EXPECT_GE(after + 0.001, records[0].time);
        }
    }
}

// One file call as a test makes it: @returns whether it failed with EIO.
bool failsWithEio(const std::string& call, const std::string& path)
{
    // errno is cleared first so that a leftover value cannot pass as this call's EIO.
    errno = 0;
    bool failed = false;
    if (call == "rename" || call == "link") {
        const std::string other = path + ".other";
        failed = (call == "rename" ? rename(path.c_str(), other.c_str()) : link(path.c_str(), other.c_str())) != 0;
        // errno is saved before the cleanup calls can change it. A successful rename is undone and
        // the extra name removed, so the next call finds the path as it was.
        const int error = errno;
        if (!failed && call == "rename")
            rename(other.c_str(), path.c_str());
        unlink(other.c_str());
        return failed && error == EIO;
    }
    // Append mode keeps the file from being truncated. A file that cannot be opened counts as not
    // failed.
    FILE* stream = fopen(path.c_str(), "ab");
    if (stream == nullptr)
        return false;
    const int fd = fileno(stream);
    // For fflush, fputc only buffers the byte, so the flush is the call that writes it.
    if (call == "write")
        failed = write(fd, "x", 1) != 1;
    else if (call == "fwrite")
        failed = fwrite("x", 1, 1, stream) != 1;
    else if (call == "fflush")
        failed = fputc('x', stream) == EOF || fflush(stream) != 0;
    else if (call == "fsync")
        failed = fsync(fd) != 0;
    else if (call == "fchmod")
        failed = fchmod(fd, 0600) != 0;
    else if (call == "fchown")
        failed = fchown(fd, getuid(), getgid()) != 0;
    // errno is saved before fclose, which may set it itself.
    const int error = errno;
    fclose(stream);
    return failed && error == EIO;
}

TEST(KwPlatformTest, FileCallsFailForThePathsNamed)
{
    Sandbox sandbox; // only for its temporary folder
    sandbox.makeFolder("/data");
    const std::string folder = sandbox.hostPath("/data");
    const std::string named = folder + "/named.log";
    const std::string other = folder + "/other.log";
    // Both files start empty, and failsWithEio later appends to them.
    for (const std::string& path : {named, other}) {
        FILE* file = fopen(path.c_str(), "w");
        ASSERT_NE(nullptr, file);
        fclose(file);
    }
    for (const char* call : {"write", "fwrite", "fflush", "fsync", "fchmod", "fchown", "rename", "link"}) {
        {
            // The spec mixes a device entry with a call:prefix entry. The prefix folder/named
            // takes named.log but not other.log, and the fault ends with the scope.
            ScopedPlatformFault fault("/dev/gpio_wtd," + std::string(call) + ":" + folder + "/named");
            EXPECT_TRUE(failsWithEio(call, named)) << call;
            EXPECT_FALSE(failsWithEio(call, other)) << call;
        }
        EXPECT_FALSE(failsWithEio(call, named)) << call << " after the fault";
    }
    // "write:" does not take fwrite, nor "fwrite:" write.
    ScopedPlatformFault fault("fwrite:" + folder + "/,fsync:" + folder);
    // fwrite:folder/ covers named.log for fwrite only, so write succeeds. fsync:folder, with no
    // trailing slash, still takes the file.
    EXPECT_FALSE(failsWithEio("write", named));
    EXPECT_TRUE(failsWithEio("fsync", named));
}

TEST(KwPlatformTest, HeldCallWaitsForTheTest)
{
    Sandbox sandbox;
    sandbox.makeFolder("/data");
    const std::string from = sandbox.hostPath("/data/a");
    const std::string to = sandbox.hostPath("/data/b");
    sandbox.writeFile("/data/a", "a");
    // Only renames of from are held. holdHere is called in the forked child before its rename.
    PlatformHold hold("rename:" + from);
    Child renamer([&](const Channel&) {
        hold.holdHere();
        return rename(from.c_str(), to.c_str()) == 0 ? 0 : 1;
    });
    // Waits up to 5 s for the child's rename to be held. While it is held, the source must still
    // exist.
    ASSERT_TRUE(hold.waitForHeldCall(5000));
    struct stat status{};
    EXPECT_EQ(0, stat(from.c_str(), &status)) << "renamed before it was let go";
    // After release the rename goes through and the child returns 0.
    hold.release();
    EXPECT_EQ(0, renamer.finish());
    EXPECT_EQ(0, stat(to.c_str(), &status));
}

TEST(KwPlatformTest, PreloadedLayerFailsFileCallsToo)
{
    const struct
    {
        const char* failing;
        const char* out;
        bool renamed;
    } cases[] = {
        {"rename:/data/", "result=-1 errno=5\n", false},
        {"rename:/elsewhere/", "result=0 errno=0\n", true},
    };
    for (const auto& c : cases) {
        Sandbox sandbox;
        sandbox.writeFile("/data/a", "a");
        // The spec is matched against sandbox paths, since the probe sees /data/a and not its host
        // path. So /data/ matches and /elsewhere/ does not.
        sandbox.setEnv("KW_PLATFORM_FAIL", c.failing);
        const SandboxResult result = sandbox.run(KW_PROGRAM_KWPROBE, {"rename", "/data/a", "/data/b"});
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out) << c.failing;
        EXPECT_EQ(c.renamed, sandbox.exists("/data/b")) << c.failing;
    }
}

TEST(KwPlatformTest, LogParserTakesRecordsAndRefusesOtherLines)
{
    // A record line holds the time, the device, the word ioctl, the request in 0x-prefixed hex,
    // and ok or fail.
    const std::vector<PlatformRecord> records = parsePlatformLog("12.000250 /dev/gpio_wtd ioctl 0xc028670e ok\n"
                                                                 "24.500000 /dev/csl3 ioctl 0x0000cc41 fail\n");
    ASSERT_EQ(2u, records.size());
    EXPECT_DOUBLE_EQ(12.00025, records[0].time);
    EXPECT_EQ("/dev/gpio_wtd", records[0].device);
    EXPECT_EQ(0xC028670Eu, records[0].request);
    EXPECT_FALSE(records[0].failed);
    EXPECT_EQ(0xCC41u, records[1].request);
    EXPECT_TRUE(records[1].failed);
    // Each bad line breaks one part: a call other than ioctl, a request without 0x, no outcome, or
    // an unknown outcome.
    for (const char* bad : {"12.0 /dev/csl2 write 0xcc40 ok", "12.0 /dev/csl2 ioctl cc40 ok",
                            "12.0 /dev/csl2 ioctl 0xcc40", "12.0 /dev/csl2 ioctl 0xcc40 maybe"})
        EXPECT_THROW(parsePlatformLog(bad), std::runtime_error) << bad;
    // A missing log gives no records rather than an error.
    EXPECT_TRUE(readPlatformLog("/nonexistent/kwplatform.log").empty());
}
} // namespace
