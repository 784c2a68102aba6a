/*
 * Tests the process-wide SystemLogger: what is printed before init, the appended source place and
 * where the lock is taken, and logFormat's newline and length rules. It also tests rotation by
 * kilobytes with a backup index kept across init, and whole lines from concurrent threads. Results
 * come back through each child's exit status, its captured output and the files it wrote.
 * LockPositions, installed as the KwMutex checker, records each lock's file and line. sizedText
 * makes lines of a known byte count, so the number that fit in 1 KB can be counted.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ForkedChild.h"
#include "LogLines.h"
#include "ScopedTempDir.h"
#include "core/IKwMutexChecker.h"
#include "core/KwMutex.h"
#include "core/KwVariant.h"
#include "core/PrintSwitch.h"
#include "log/SystemLogger.h"

// The process-wide log cannot go back to uninitialised, so every test drives
// it in a forked child and reads the results from here.

namespace
{
// Records the position of every lock taken while installed.
class LockPositions : public IKwMutexChecker
{
public:
    LockPositions() : IKwMutexChecker(0) {}
    void onLock(KwMutex*, const char* file, int line, uint32_t) override
    {
        // A set, so repeated locks at one place count once. The test then looks for the
        // "SystemLogger", 44 passed by SystemLogger::write.
        m_positions.insert(std::string(file) + ":" + std::to_string(line));
    }
    void onUnlock(KwMutex*, const char*, int, uint32_t) override {}

    std::set<std::string> m_positions;
};

class SystemLoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_strPath = m_dir.file("Varnhold.log");
        m_earliest = time(nullptr);
    }

    // Runs body in a fresh process. @returns its exit status.
    int inChild(const std::function<int()>& body, std::string* printed = nullptr)
    {
        Child child([&body](const Channel&) { return body(); });
        // Body's return value becomes this status, so each distinct nonzero return names the check
        // that failed inside.
        const int status = child.finish();
        if (printed != nullptr)
            *printed = child.output(0);
        return status;
    }

    testing::AssertionResult holdsLine(const std::string& path, const std::string& title, const std::string& text)
    {
        std::string content = readBytes(path);
        // An empty file, or one without its final newline, fails with its content shown.
        if (content.empty() || content.back() != '\n')
            return testing::AssertionFailure() << path << " holds \"" << content << "\"";
        // The newline is dropped so that isLogLine sees only the line itself.
        content.pop_back();
        return isLogLine(content, title, text, m_earliest, logClockNow());
    }

    ScopedTempDir m_dir;
    std::string m_strPath;
    time_t m_earliest = 0;
};

// A line of 128 bytes: 19 + ",[M] " + 91 characters + ",in F,line 1" + "\n".
std::string sizedText(int n)
{
    char text[96];
    // "%091d" pads the number with zeros to 91 digits; 96 bytes hold them and the NUL.
    snprintf(text, sizeof text, "%091d", n);
    return text;
}
} // namespace

TEST_F(SystemLoggerTest, BeforeInitTheLineIsPrinted)
{
    for (bool printSwitch : {true, false}) {
        std::string printed;
        ASSERT_EQ(0, inChild(
                         [printSwitch] {
                             setPrintEnabled(printSwitch);
                             SystemLogger::log("KilledThread", "doCycleWorks", "KwThread", 156);
                             return 0;
                         },
                         &printed));
        // Only Trellisk, Corvane and Feravon let the print switch silence it.
        if (!printSwitch && KwVariant::printSwitch) {
            // Silenced means nothing at all is printed, not even the prefix.
            EXPECT_EQ("", printed);
            continue;
        }
        const std::string prefix = "Logger is not inition,";
        // The prefix is followed directly by the log line, and the output ends in one newline.
        ASSERT_EQ(prefix, printed.substr(0, prefix.size()));
        ASSERT_EQ('\n', printed.back());
        EXPECT_TRUE(isLogLine(printed.substr(prefix.size(), printed.size() - prefix.size() - 1), "KilledThread",
                              "doCycleWorks,in KwThread,line 156", m_earliest, logClockNow()));
    }
}

TEST_F(SystemLoggerTest, LogAppendsTheSourcePlaceUnderTheLogLock)
{
    std::string printed;
    ASSERT_EQ(0, inChild(
                     [this] {
                         LockPositions positions;
                         // init returns 1; any other value ends the child with status 1.
                         if (SystemLogger::init(m_strPath.c_str(), 500, 2) != 1)
                             return 1;
                         // The checker is installed after init, so only the locks taken by log are
                         // recorded.
                         KwMutex::setChecker(&positions);
                         SystemLogger::log("MD5Checker", "x", "MD5Checker", 7);
                         KwMutex::setChecker(nullptr);
                         // Status 2 means the lock position passed by SystemLogger::write was not
                         // recorded.
                         return positions.m_positions.count("SystemLogger:44") == 1 ? 0 : 2;
                     },
                     &printed));
    // Once init has run, nothing goes to the output.
    EXPECT_EQ("", printed);
    EXPECT_TRUE(holdsLine(m_strPath, "MD5Checker", "x,in MD5Checker,line 7"));
}

TEST_F(SystemLoggerTest, LogFormatTexts)
{
    // 1022 characters and a newline make 1023, the most vsnprintf can write within FORMAT_LIMIT of
    // 1024 with its NUL. So the text fits and its newline is removed.
    const std::string fits(1022, 'x');
    // For this text, vsnprintf returns 2001, at or above the limit. The text is cut to 1023
    // characters and kept as it is.
    const std::string longText(2000, 'y');
    const struct
    {
        std::string argument;
        std::string text;
    } cases[] = {
        {"abc\n", "abc"},
        {"a\n\n", "a\n"}, // one newline only
        {"\n", "\n"},     // a one-character text keeps it
        {"", "too many message, cannot print"},
        {fits + "\n", fits},
        // Cut at 1023 characters: the text's end is not in the buffer, so
        // nothing is removed, a newline at the cut included.
        {longText + "\n", longText.substr(0, 1023)},
        {fits + "\nzzz", fits + "\n"},
    };
    const size_t count = sizeof cases / sizeof cases[0];
    ASSERT_EQ(0, inChild([&] {
                  const SourceLocation where{"Where", 3};
                  for (size_t i = 0; i < count; ++i) {
                      // Each case starts its own file with a new init, so each file holds exactly
                      // one line.
                      SystemLogger::init(m_dir.file("format" + std::to_string(i) + ".log").c_str(), 500, 2);
                      SystemLogger::logFormat(&where, "Fmt", "%s", cases[i].argument.c_str());
                  }
                  SystemLogger::init(m_strPath.c_str(), 500, 2);
                  // The newline here comes from the format itself, and it is removed in the same
                  // way.
                  SystemLogger::logFormat(&where, "Fmt", "%d items\n", 5);
                  return 0;
              }));
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(holdsLine(m_dir.file("format" + std::to_string(i) + ".log"), "Fmt",
                              cases[i].text + ",in Where,line 3"));
    }
    EXPECT_TRUE(holdsLine(m_strPath, "Fmt", "5 items,in Where,line 3"));
}

TEST_F(SystemLoggerTest, RotatesByKilobytesThroughItsBackups)
{
    // 1 KB holds eight lines; lines 9, 17 and 25 each find the file full.
    const std::string other = m_dir.file("Other.log");
    ASSERT_EQ(0, inChild([&] {
                  // A maxSizeKB of 1 means 1024 bytes, exactly eight 128-byte lines.
                  SystemLogger::init(m_strPath.c_str(), 1, 2);
                  for (int n = 1; n <= 25; ++n)
                      SystemLogger::log("M", sizedText(n).c_str(), "F", 1);
                  // A second init keeps the index: three rotations left it at 1.
                  SystemLogger::init(other.c_str(), 1, 2);
                  // With two backups the index cycles .1, .2, .1. After three rotations the next
                  // one goes to .2, even though the file has changed.
                  if (SystemLogger::instance().getBackupName() != other + ".2")
                      return 1;
                  for (int n = 1; n <= 9; ++n)
                      SystemLogger::log("M", sizedText(n).c_str(), "F", 1);
                  return 0;
              }));
    const struct
    {
        std::string path;
        int first;
        int last;
    } expected[] = {
        {m_strPath, 25, 25}, {m_strPath + ".1", 17, 24}, {m_strPath + ".2", 9, 16},
        {other, 9, 9},       {other + ".2", 1, 8},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path);
        const std::vector<std::string> lines = splitLines(readBytes(e.path));
        ASSERT_EQ(static_cast<size_t>(e.last - e.first + 1), lines.size());
        for (int n = e.first; n <= e.last; ++n)
            EXPECT_TRUE(isLogLine(lines[n - e.first], "M", sizedText(n) + ",in F,line 1", m_earliest, logClockNow()));
    }
    EXPECT_EQ(1024u, readBytes(m_strPath + ".1").size());
    EXPECT_FALSE(fileExists(m_strPath + ".3"));
    // The other log's only rotation used the kept index, .2, so its .1 never came to be.
    EXPECT_FALSE(fileExists(other + ".1"));
}

TEST_F(SystemLoggerTest, AllThreadsOfTheProcessWriteWholeLines)
{
    constexpr int THREADS = 4;
    constexpr int LINES = 100;
    ASSERT_EQ(0, inChild([&] {
                  // 1024 KB is far more than 400 short lines, so this test never rotates.
                  SystemLogger::init(m_strPath.c_str(), 1024, 2);
                  std::vector<std::thread> writers;
                  for (int t = 0; t < THREADS; ++t) {
                      writers.emplace_back([t] {
                          for (int n = 0; n < LINES; ++n)
                              SystemLogger::log("M", std::to_string(t * LINES + n).c_str(), "F", t);
                      });
                  }
                  for (std::thread& writer : writers)
                      writer.join();
                  return 0;
              }));
    std::set<std::string> seen;
    for (const std::string& line : splitLines(readBytes(m_strPath))) {
        const size_t start = line.find(",[M] ");
        // The text lies between the title and the appended source place.
        const size_t end = line.find(",in F,line ");
        ASSERT_NE(std::string::npos, start) << line;
        ASSERT_NE(std::string::npos, end) << line;
        const std::string text = line.substr(start + 5, end - start - 5);
        // The number gives back its thread, since t = n / LINES was passed as the line number. A
        // line mixed from two writers would fail this check.
        const int n = std::stoi(text);
        EXPECT_TRUE(isLogLine(line, "M", text + ",in F,line " + std::to_string(n / LINES), m_earliest,
                              logClockNow()));
        seen.insert(text);
    }
    // 400 distinct texts, so no line was lost or merged into another.
    EXPECT_EQ(static_cast<size_t>(THREADS * LINES), seen.size());
}
