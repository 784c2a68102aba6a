#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ForkedChild.h"
#include "PlatformFault.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "log/Logger.h"
#include "log/SignalSafeLog.h"

// The rotation every log shares (SignalSafeLog::moveToBackup, through Logger,
// SystemLogger and the signal handler's logs): names at the length limit, its
// steps made to fail through the platform layer, and another process rotating
// the same log at the one moment that matters.

namespace
{
constexpr unsigned MAX_BYTES = 100;

// The texts of a log's lines under the title "T" (the time stamps are the
// other tests' business).
std::vector<std::string> textsOf(const std::string& path)
{
    std::vector<std::string> texts;
    std::istringstream lines(readBytes(path));
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find(",[T] ");
        texts.push_back(start == std::string::npos ? "?" + line : line.substr(start + 5));
    }
    return texts;
}

// Lines of a full log, as another writer left it.
std::string fullLog()
{
    std::string text;
    for (int n = 0; text.size() < MAX_BYTES; ++n)
        text += "2013-07-04 05:06:07,[T] earlier line " + std::to_string(n) + "\n";
    return text;
}

// The two writers of a rotating log, both on the shared rotation.
enum class Writer
{
    Logger,
    SignalSafe,
};

const char* nameOf(Writer writer)
{
    return writer == Writer::Logger ? "Logger" : "SignalSafeLog";
}

void writeOnce(Writer writer, const std::string& path, const char* text)
{
    if (writer == Writer::Logger)
        Logger::writeOnce(path.c_str(), "T", text, MAX_BYTES, 2);
    else
        SignalSafeLog::writeOnce(path.c_str(), "T", text, MAX_BYTES);
}
} // namespace

TEST(LogRotationTest, ALogWhoseNameFillsTheFolderEntryStillRotates)
{
    // ".1" still fits 255 characters; "<name>.rotating.<thread id>" did not.
    for (Writer writer : {Writer::Logger, Writer::SignalSafe}) {
        for (size_t length : {250u, 253u}) {
            ScopedTempDir dir;
            const std::string name = std::string(length - 4, 'r') + ".log";
            const std::string path = dir.file(name);
            writeBytes(path, fullLog());
            writeOnce(writer, path, "after");
            const std::string what = std::string(nameOf(writer)) + " " + std::to_string(length);
            EXPECT_EQ(fullLog(), readBytes(path + ".1")) << what;
            EXPECT_EQ(std::vector<std::string>{"after"}, textsOf(path)) << what;
            EXPECT_EQ((std::set<std::string>{name, name + ".1"}), listDirectory(dir.path())) << what;
        }
    }
}

TEST(LogRotationTest, AFailedMoveGivesTheLogBackWithEveryLine)
{
    // The file is taken aside, then cannot become the backup: it gets its
    // name back (by a link, or when that fails by copying its lines), the
    // new line follows the old ones, and the rotation is reported as not
    // done, so a long-lived log's backup index stays.
    const struct
    {
        const char* failing; // after "<call>:", relative to the folder
        const char* how;
    } cases[] = {
        {"rename:Reboot.log.1", "linked back"},
        {"rename:Reboot.log.1,link:", "copied back"},
    };
    for (const auto& c : cases) {
        for (Writer writer : {Writer::Logger, Writer::SignalSafe}) {
            ScopedTempDir dir;
            const std::string path = dir.file("Reboot.log");
            writeBytes(path, fullLog());
            Logger logger;
            logger.init(path.c_str(), MAX_BYTES, 2);
            std::string failing = c.failing;
            for (size_t at = 0; (at = failing.find(':', at)) != std::string::npos; ++at)
                failing.insert(at + 1, dir.path() + "/");
            {
                ScopedPlatformFault fault(failing);
                if (writer == Writer::Logger)
                    logger.write("T", "after");
                else
                    writeOnce(writer, path, "after");
            }
            const std::string what = std::string(c.how) + ", " + nameOf(writer);
            const std::string content = readBytes(path);
            EXPECT_EQ(fullLog(), content.substr(0, fullLog().size())) << what;
            EXPECT_EQ("after", textsOf(path).back()) << what;
            EXPECT_EQ(std::set<std::string>{"Reboot.log"}, listDirectory(dir.path())) << what;
            EXPECT_EQ(path + ".1", logger.getBackupName()) << what;
        }
    }
}

TEST(LogRotationTest, ALogThatCannotBeCopiedBackStaysUnderItsTemporaryName)
{
    ScopedTempDir dir;
    const std::string path = dir.file("Reboot.log");
    writeBytes(path, fullLog());
    {
        ScopedPlatformFault fault("rename:" + path + ".1,link:" + dir.path() + "/,write:" + path);
        SignalSafeLog::writeOnce(path.c_str(), "T", "after", MAX_BYTES);
    }
    std::set<std::string> names = listDirectory(dir.path());
    ASSERT_EQ(1u, names.erase("Reboot.log"));
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(0u, names.begin()->find("Reboot.log.rotating."));
    EXPECT_EQ(fullLog(), readBytes(dir.file(*names.begin())));
}

TEST(LogRotationTest, AnotherProcessRotatingFirstKeepsItsBackup)
{
    // Process A measures the log full; before it moves the file, this process
    // rotates the log (to .1) and begins a new one. A must then leave both
    // alone and add its line to the new log: moving the new log on would
    // replace the full backup with it. A is either writer, the signal
    // handler's included.
    for (Writer writer : {Writer::Logger, Writer::SignalSafe}) {
        SCOPED_TRACE(nameOf(writer));
        ScopedTempDir dir;
        const std::string path = dir.file("Varnhold.log");
        writeBytes(path, fullLog());
        PlatformHold hold("rename:" + path);
        Child writerA([&](const Channel&) {
            hold.holdHere();
            writeOnce(writer, path, "from A");
            return 0;
        });
        ASSERT_TRUE(hold.waitForHeldCall(CHILD_WAIT_MS));
        Logger::writeOnce(path.c_str(), "T", "from B", MAX_BYTES, 2);
        hold.release();
        // Whatever else A renames goes on at once.
        while (!writerA.hasExited()) {
            if (hold.waitForHeldCall(10))
                hold.release();
        }
        EXPECT_EQ(0, writerA.finish());
        EXPECT_EQ(fullLog(), readBytes(path + ".1"));
        EXPECT_EQ((std::vector<std::string>{"from B", "from A"}), textsOf(path));
        EXPECT_EQ((std::set<std::string>{"Varnhold.log", "Varnhold.log.1"}), listDirectory(dir.path()));
    }
}
