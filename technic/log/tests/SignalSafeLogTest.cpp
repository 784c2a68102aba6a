/*
 * Tests the signal-safe text against the standard library's formatting, and the signal-safe log
 * against the shared log-line format. Numbers are compared with snprintf and std::to_string, and
 * the time stamp with gmtime_r. Each written file is read back and checked line by line with
 * isLogLine. The line's time must fall between a time taken before the write and logClockNow. Each
 * file test works in its own ScopedTempDir.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <string>

#include "CapturedOutput.h"
#include "LogLines.h"
#include "ScopedTempDir.h"
#include "log/SignalSafeLog.h"
#include "log/SignalSafeText.h"

TEST(SignalSafeText, NumbersAsPrintfWritesThem)
{
    // Zero is the case "%#lX" prints without a prefix, and ULONG_MAX has the most digits the type
    // can hold.
    const unsigned long hexValues[] = {0, 1, 0xa, 0xdeadbeef, ULONG_MAX};
    for (unsigned long value : hexValues) {
        char expected[32];
        snprintf(expected, sizeof expected, "%#lX", value);
        SignalSafeText text;
        EXPECT_STREQ(expected, text.addHex(value).c_str());
    }
    // LONG_MIN has no positive counterpart in long, so it checks the unsigned negation in
    // addDecimal.
    const long decimalValues[] = {0, 7, -1, 1234567, LONG_MAX, LONG_MIN};
    for (long value : decimalValues) {
        SignalSafeText text;
        EXPECT_EQ(std::to_string(value), text.addDecimal(value).c_str());
    }
    SignalSafeText padded;
    // The second width is narrower than the number, so padding must never cut digits.
    EXPECT_STREQ("0007-12345", padded.addPadded(7, 4).add("-").addPadded(12345, 2).c_str());
}

TEST(SignalSafeText, LongTextIsCutAtTheCapacity)
{
    SignalSafeText text;
    // This text runs 50 characters past the capacity. It is followed by more text and a null, to
    // show that later adds neither grow the text nor fail.
    const std::string longText(SignalSafeText::CAPACITY + 50, 'x');
    text.add(longText.c_str()).add("more").add(nullptr);
    EXPECT_EQ(SignalSafeText::CAPACITY, text.size());
    EXPECT_EQ(longText.substr(0, SignalSafeText::CAPACITY), text.c_str());
    text.truncate(3);
    EXPECT_STREQ("xxx", text.c_str());
    // A length beyond the size leaves the text as it is.
    text.truncate(10);
    EXPECT_EQ(3u, text.size());
}

TEST(SignalSafeText, APathThatDoesNotFitIsMarkedCut)
{
    SignalSafePath path;
    // The folder leaves 9 characters of the capacity PATH_MAX - 1 free. "/" and "Reboot" use 7 of
    // them, so the path fits.
    const std::string folder(PATH_MAX - 10, 'd');
    path.add(folder.c_str()).add("/").addPrefix("Reboot.log", 6);
    EXPECT_FALSE(path.isCut());
    EXPECT_EQ(folder + "/Reboot", path.c_str());
    path.truncate(3);
    // Cutting with truncate is not a cut by adding, so the flag stays clear.
    EXPECT_FALSE(path.isCut());
    // 3 + (PATH_MAX - 10) + 13 characters is PATH_MAX + 6, more than the capacity, so this add is
    // cut.
    path.add(folder.c_str()).add("/Reboot.log.1");
    EXPECT_TRUE(path.isCut());
    EXPECT_EQ(SignalSafePath::CAPACITY, path.size());
}

TEST(SignalSafeLog, TimeStampMatchesTheCalendar)
{
    const int64_t times[] = {0, 951782400 /* 2000-02-29 */, 2147483647, 4107542400 /* 2100-03-01 */,
                             1700000000};
    for (int64_t seconds : times) {
        const time_t value = static_cast<time_t>(seconds);
        if (static_cast<int64_t>(value) != seconds)
            continue; // beyond the camera's 32-bit time_t
        struct tm utc{};
        ASSERT_NE(nullptr, gmtime_r(&value, &utc));
        char expected[80];
        // The expected text comes from the C library's UTC breakdown, so addTimeStamp is checked
        // against its calendar, the leap day included.
        snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                 utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        SignalSafeText text;
        SignalSafeLog::addTimeStamp(text, seconds);
        EXPECT_STREQ(expected, text.c_str()) << seconds;
    }
}

TEST(SignalSafeLog, LineHasTheLogFormatInLocalTime)
{
    ScopedTempDir dir;
    const std::string path = dir.file("SignalError.log");
    SignalSafeLog::prepareClock();
    const time_t earliest = time(nullptr);
    // 102400 bytes is far above one line, so no rotation takes place.
    SignalSafeLog::writeOnce(path.c_str(), "SignalError", "thread(main) received a signal info(x)", 102400);
    const std::vector<std::string> lines = splitLines(readBytes(path));
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(isLogLine(lines[0], "SignalError", "thread(main) received a signal info(x)", earliest, logClockNow()));
}

TEST(SignalSafeLog, TextsOfAnyLengthAreWrittenWhole)
{
    ScopedTempDir dir;
    const std::string path = dir.file("SignalError.log");
    const time_t earliest = time(nullptr);
    // 5000 characters exceed SignalSafeText's capacity of 1023, yet each line must hold the whole
    // name.
    const std::string name(5000, 'n');
    // The braced list passes the text in three pieces that must come out joined.
    SignalSafeLog::writeOnce(path.c_str(), "SignalError", {"thread(", name.c_str(), ")"}, 102400);
    SignalSafeLog::writeOnce(path.c_str(), "SignalError", name.c_str(), 102400);
    const std::vector<std::string> lines = splitLines(readBytes(path));
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(isLogLine(lines[0], "SignalError", "thread(" + name + ")", earliest, logClockNow()));
    EXPECT_TRUE(isLogLine(lines[1], "SignalError", name, earliest, logClockNow()));

    CapturedOutput captured;
    SignalSafeLog::print({"thread(", name.c_str(), ")"});
    EXPECT_EQ("thread(" + name + ")\n", captured.text());
}

TEST(SignalSafeLog, FullFileMovesToItsFirstBackup)
{
    ScopedTempDir dir;
    const std::string path = dir.file("Reboot.log");
    {
        // An existing backup is written first, to show that the rotation replaces it.
        FILE* file = fopen((path + ".1").c_str(), "w");
        fputs("old backup\n", file);
        fclose(file);
        file = fopen(path.c_str(), "w");
        fputs(std::string(99, 'a').c_str(), file);
        fclose(file);
    }
    // 99 bytes are below the maximum of 100: the line is appended.
    SignalSafeLog::writeOnce(path.c_str(), "SystemStop", "one", 100);
    const std::string grown = readBytes(path);
    // Only the first 99 bytes are compared, because the appended line follows them.
    EXPECT_EQ(std::string(99, 'a'), grown.substr(0, 99));
    // Now full: moved to .1 (replacing it), the line starts a new file.
    SignalSafeLog::writeOnce(path.c_str(), "SystemStop", "two", 100);
    // The backup is exactly the file as it was before this write, including the line "one".
    EXPECT_EQ(grown, readBytes(path + ".1"));
    const std::vector<std::string> lines = splitLines(readBytes(path));
    ASSERT_EQ(1u, lines.size());
    // An earliest time of 0 leaves only the upper bound of the clock checked here.
    EXPECT_TRUE(isLogLine(lines[0], "SystemStop", "two", 0, logClockNow()));
    // Rotation here uses only the first backup.
    EXPECT_FALSE(fileExists(path + ".2"));
}

TEST(SignalSafeLog, UnwritableFolderDropsTheLine)
{
    ScopedTempDir dir;
    SignalSafeLog::writeOnce(dir.file("missing/x.log").c_str(), "SignalError", "lost", 100);
    // The missing folder is not created.
    EXPECT_FALSE(fileExists(dir.file("missing")));
}

TEST(SignalSafeLog, PrintIsPuts)
{
    CapturedOutput captured;
    SignalSafeLog::print("PC:0X8400, ErrAddr:0");
    // As with puts, a newline follows the text.
    EXPECT_EQ("PC:0X8400, ErrAddr:0\n", captured.text());
}
