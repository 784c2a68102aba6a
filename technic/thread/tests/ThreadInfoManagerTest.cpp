/*
 * Tests the process-wide ThreadInfoManager directly with made-up thread ids: registration,
 * renaming and lookup, signal names, the time-out dump and the signal log. All tests share the one
 * instance, so each removes the ids it registers, and later lookups of those ids give
 * "UnknownThread" again.
 */
#include <gtest/gtest.h>

#include <string>

#include "CapturedOutput.h"
#include "LogLines.h"
#include "PrivateMnt.h"
#include "Privileges.h"
#include "system/SystemControl.h"
#include "thread/ThreadInfoManager.h"

namespace
{
ThreadInfoManager& registry()
{
    return *ThreadInfoManager::getInstance();
}

std::string nameOf(int tid)
{
    std::string name;
    registry().getThreadName(tid, name);
    return name;
}
} // namespace

TEST(ThreadInfoManager, IsOneSingleton)
{
    EXPECT_EQ(ThreadInfoManager::getInstance(), ThreadInfoManager::getInstance());
}

TEST(ThreadInfoManager, FirstRegistrationOfAnIdStays)
{
    registry().registerThread(5, "first", 0);
    // A second registerThread for an id already present is ignored; the first name stays.
    registry().registerThread(5, "second", 0);
    std::string name;
    EXPECT_TRUE(registry().getThreadName(5, name));
    EXPECT_EQ("first", name);
    registry().unregisterThread(5);
    EXPECT_FALSE(registry().getThreadName(5, name));
    EXPECT_EQ("UnknownThread", name);
}

TEST(ThreadInfoManager, RenamingReplacesTheName)
{
    registry().registerThread(6, "old", 0);
    registry().setThreadName(6, "new");
    EXPECT_EQ("new", nameOf(6));
    // An id never registered gets a name all the same.
    registry().setThreadName(7, "named");
    EXPECT_EQ("named", nameOf(7));
    registry().unregisterThread(6);
    registry().unregisterThread(7);
    // Unregistering removes renamed entries too.
    EXPECT_EQ("UnknownThread", nameOf(6));
}

TEST(ThreadInfoManager, SignalNames)
{
    const struct
    {
        int signal;
        const char* name;
    } cases[] = {
        {1, "Hangup (POSIX)"},
        {2, "Terminal interrupt (ANSI)"},
        {3, "Terminal quit (POSIX)"},
        {4, "Illegal instruction (ANSI)"},
        {5, "Trace trap (POSIX)"},
        {6, "IOT Trap (4.2 BSD)"},
        {7, "BUS error (4.2 BSD)"},
        {8, "Floating point exception (ANSI)"},
        {9, "Kill(can't be caught or ignored) (POSIX)"},
        {10, "User defined signal 1 (POSIX)"},
        {11, "Invalid memory segment access (ANSI)"},
        {12, "Unknown SignalId"},
        {15, "Termination (ANSI)"},
        {16, "Stack fault"},
        {25, "File size limit exceeded (4.2 BSD)"},
        {0, "Unknown SignalId"},
        {64, "Unknown SignalId"},
    };
    // Names come from a fixed table; 12, 0 and 64 have no entry and give "Unknown SignalId".
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, ThreadInfoManager::getSignalName(c.signal)) << c.signal;
}

TEST(ThreadInfoManager, TimeoutDumpPassesOverThreadsWithoutHandle)
{
    // Registered with 0 as its third argument, the thread is passed over by the dump, which prints
    // nothing.
    registry().registerThread(8, "main", 0);
    CapturedOutput captured;
    registry().dumpTimeoutThreads();
    EXPECT_EQ("", captured.text());
    registry().unregisterThread(8);
}

TEST(ThreadInfoManager, SignalLogLineIsAlsoPrinted)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    // A text of any length is written whole, in the log and on standard output.
    const std::string texts[] = {"PC:0X8400, ErrAddr:0, Stack:0 0 0 0 0 0 0 0 0 0",
                                 "thread(" + std::string(3000, 'n') + ") received a signal info(IOT Trap (4.2 BSD))"};
    for (const std::string& text : texts) {
        const char* const path = "/mnt/mtd/log/SignalError.log";
        const time_t earliest = time(nullptr);
        // The write runs in a child with a private /mnt, and result returns the file at path for
        // reading.
        const PrivateMntResult result = runWithPrivateMnt(
            [&text] {
                ThreadInfoManager::writeSignalLog(text);
                return 0;
            },
            {path});
        ASSERT_EQ(0, result.status);
        EXPECT_EQ(text + "\n", result.out);
        const std::vector<std::string> lines = splitLines(result.file(path));
        ASSERT_EQ(1u, lines.size());
        // The log holds exactly one SignalError line with the whole text, even the 3000-character
        // name.
        EXPECT_TRUE(isLogLine(lines[0], "SignalError", text, earliest, logClockNow()));
    }
}
