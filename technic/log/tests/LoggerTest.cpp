#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CapturedOutput.h"
#include "ForkedChild.h"
#include "LogLines.h"
#include "ScopedTempDir.h"
#include "core/PrintSwitch.h"
#include "log/Logger.h"

namespace
{
// Texts of ten characters make lines of 35 bytes under the title "T".
constexpr unsigned LINE_BYTES = 35;

std::string numbered(int n)
{
    char text[16];
    snprintf(text, sizeof text, "%010d", n);
    return text;
}

class LoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_strPath = m_dir.file("Reboot.log");
        m_earliest = time(nullptr);
    }
    void TearDown() override { setPrintEnabled(true); }

    // The lines of a file, each checked as a log line of title "T" now.
    std::vector<std::string> textsOf(const std::string& path) const
    {
        std::vector<std::string> texts;
        for (const std::string& line : splitLines(readBytes(path))) {
            const size_t start = line.find(",[T] ");
            const std::string text = start == std::string::npos ? "" : line.substr(start + 5);
            EXPECT_TRUE(isLogLine(line, "T", text, m_earliest, logClockNow()));
            texts.push_back(text);
        }
        return texts;
    }

    ScopedTempDir m_dir;
    std::string m_strPath;
    time_t m_earliest = 0;
};
} // namespace

TEST_F(LoggerTest, WriteBeforeInitPrintsTheWholeLine)
{
    for (bool printSwitch : {true, false}) {
        setPrintEnabled(printSwitch);
        Logger logger;
        CapturedOutput captured;
        logger.write("Reboot", "too early");
        const std::string printed = captured.text();
        // Only Trellisk, Corvane and Feravon let the print switch silence it.
        if (!kwShouldPrint()) {
            EXPECT_EQ("", printed);
            continue;
        }
        const std::string prefix = "Logger is not inition,";
        ASSERT_EQ(prefix, printed.substr(0, prefix.size()));
        ASSERT_EQ('\n', printed.back());
        EXPECT_TRUE(isLogLine(printed.substr(prefix.size(), printed.size() - prefix.size() - 1), "Reboot",
                              "too early", m_earliest, logClockNow()));
    }
}

TEST_F(LoggerTest, LinesCarryTheLocalTimeTitleAndText)
{
    Logger logger;
    logger.init(m_strPath.c_str(), 10240, 2);
    EXPECT_FALSE(fileExists(m_strPath)); // init touches no file
    logger.write("Reboot", "watchdog, then a reboot");
    logger.write("SystemStop", "");
    const std::string content = readBytes(m_strPath);
    ASSERT_EQ('\n', content.back());
    const std::vector<std::string> lines = splitLines(content);
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(isLogLine(lines[0], "Reboot", "watchdog, then a reboot", m_earliest, logClockNow()));
    EXPECT_TRUE(isLogLine(lines[1], "SystemStop", "", m_earliest, logClockNow()));
    EXPECT_EQ(m_strPath, logger.getFileName());
}

TEST_F(LoggerTest, FullFileMovesToItsBackupBeforeTheNextLine)
{
    Logger logger;
    logger.init(m_strPath.c_str(), 100, 1);
    EXPECT_EQ(m_strPath + ".1", logger.getBackupName());
    for (int n = 1; n <= 3; ++n)
        logger.write("T", numbered(n).c_str());
    // 70 bytes took a third line: the file may pass its maximum by one line.
    EXPECT_EQ(3 * LINE_BYTES, readBytes(m_strPath).size());
    EXPECT_FALSE(fileExists(m_strPath + ".1"));
    const std::string full = readBytes(m_strPath);

    logger.write("T", numbered(4).c_str());
    EXPECT_EQ(full, readBytes(m_strPath + ".1"));
    EXPECT_EQ(std::vector<std::string>{numbered(4)}, textsOf(m_strPath));
    EXPECT_EQ(m_strPath + ".1", logger.getBackupName()); // one backup: the index stays 0
}

TEST_F(LoggerTest, LongLivedLogCyclesThroughItsBackups)
{
    // Every line fills the file, so each next line rotates it.
    Logger logger;
    logger.init(m_strPath.c_str(), LINE_BYTES, 3);
    for (int n = 1; n <= 6; ++n)
        logger.write("T", numbered(n).c_str());
    const struct
    {
        std::string suffix;
        int line;
    } expected[] = {{"", 6}, {".1", 4}, {".2", 5}, {".3", 3}};
    for (const auto& e : expected)
        EXPECT_EQ(std::vector<std::string>{numbered(e.line)}, textsOf(m_strPath + e.suffix)) << e.suffix;
    EXPECT_FALSE(fileExists(m_strPath + ".4"));
    EXPECT_EQ(m_strPath + ".3", logger.getBackupName());
}

TEST_F(LoggerTest, WriteOnceAlwaysRotatesIntoTheFirstBackup)
{
    for (int n = 1; n <= 4; ++n)
        Logger::writeOnce(m_strPath.c_str(), "T", numbered(n).c_str(), LINE_BYTES, 2);
    EXPECT_EQ(std::vector<std::string>{numbered(4)}, textsOf(m_strPath));
    EXPECT_EQ(std::vector<std::string>{numbered(3)}, textsOf(m_strPath + ".1"));
    EXPECT_FALSE(fileExists(m_strPath + ".2"));
}

TEST_F(LoggerTest, UnopenableFileDropsTheLineSilently)
{
    const std::string path = m_dir.file("missing/Reboot.log");
    CapturedOutput captured;
    Logger::writeOnce(path.c_str(), "T", "lost", 10240, 2);
    EXPECT_EQ("", captured.text());
    EXPECT_FALSE(fileExists(path));
}

TEST_F(LoggerTest, ThreadsOfOneLogWriteWholeLines)
{
    constexpr int THREADS = 4;
    constexpr int LINES = 200;
    Logger logger;
    logger.init(m_strPath.c_str(), 1024 * 1024, 2);
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t) {
        writers.emplace_back([&logger, t] {
            for (int n = 0; n < LINES; ++n)
                logger.write("T", numbered(t * LINES + n).c_str());
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    const std::vector<std::string> texts = textsOf(m_strPath);
    EXPECT_EQ(static_cast<size_t>(THREADS * LINES), std::set<std::string>(texts.begin(), texts.end()).size());
    EXPECT_EQ(static_cast<size_t>(THREADS * LINES), texts.size());
}

TEST_F(LoggerTest, ProcessesRotatingOneLogNeverLeaveItWithoutItsBackup)
{
    // The camera's server rotates its log too. A rotation only renames, and
    // the rename replaces the old backup in one step: once a backup exists it
    // never goes missing, as removing it first would let it; and it is always
    // a full log.
    // The writers race freely here; the one interleaving that loses a whole
    // log without the rotation's same-file check is held exactly in
    // LogRotationTest.AnotherProcessRotatingFirstKeepsItsBackup.
    constexpr int LINES = 1500;
    const std::string backup = m_strPath + ".1";
    std::vector<std::unique_ptr<Child>> writers;
    for (int id = 0; id < 2; ++id) {
        writers.push_back(std::make_unique<Child>([this, id](const Channel&) {
            for (int n = 0; n < LINES; ++n)
                Logger::writeOnce(m_strPath.c_str(), "T", numbered(id * LINES + n).c_str(), 10 * LINE_BYTES, 2);
            return 0;
        }));
    }
    bool seen = false;
    int missing = 0;
    int notFull = 0;
    while (!writers[0]->hasExited() || !writers[1]->hasExited()) {
        struct stat status{};
        const bool exists = stat(backup.c_str(), &status) == 0;
        seen = seen || exists;
        if (seen && !exists)
            ++missing;
        // Only the file found full is moved: never a fresh one that another
        // process has begun after its own rotation.
        if (exists && status.st_size < static_cast<off_t>(10 * LINE_BYTES))
            ++notFull;
    }
    for (auto& writer : writers)
        EXPECT_EQ(0, writer->finish());
    EXPECT_TRUE(seen);
    EXPECT_EQ(0, missing);
    EXPECT_EQ(0, notFull);
    // Lines stay whole.
    for (const std::string& path : {m_strPath, backup})
        EXPECT_FALSE(textsOf(path).empty()) << path;
}
