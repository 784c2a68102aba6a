#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "PlatformFault.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "io/AtomicFileWriter.h"

// Each step of a whole-file write made to fail in turn through the platform
// layer: the old file stays byte for byte, with its mode, the failure is
// reported, and no temporary file is left beside it.

namespace
{
mode_t permissionsOf(const std::string& path)
{
    struct stat info{};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

uid_t ownerOf(const std::string& path)
{
    struct stat info{};
    stat(path.c_str(), &info);
    return info.st_uid;
}

// The temporary file is made with 0644 under this mask; the target's 0600
// differs, so the writer must change the mode.
class AtomicFileWriterFaultTest : public ::testing::Test
{
protected:
    void SetUp() override { m_nMask = umask(022); }
    void TearDown() override { umask(m_nMask); }

    mode_t m_nMask = 0;
};
} // namespace

TEST_F(AtomicFileWriterFaultTest, AFailingStepLeavesTheOldFileAndReportsIt)
{
    const std::string old = "<?xml version=\"1.0\"?>\n<Config Value=\"old\" />\n";
    // Longer than a stream's buffer, so the content is written while it is given too.
    const std::string content = "<Config Value=\"" + std::string(10000, 'n') + "\" />\n";
    const struct
    {
        const char* call;
        const char* step;
    } steps[] = {
        {"fwrite", "writing the content"},
        {"fflush", "flushing the stream"},
        {"fsync", "syncing the file"},
        {"fchown", "taking the old file's owner and group"},
        {"fchmod", "taking the old file's mode"},
        {"rename", "renaming over the old file"},
    };
    for (const auto& step : steps) {
        ScopedTempDir dir;
        const std::string target = dir.file("CheckMD5Info.xml");
        writeBytes(target, old);
        ASSERT_EQ(0, chmod(target.c_str(), 0600));
        // Another owner and group, so that the writer must change them (as root only).
        const bool otherOwner = geteuid() == 0 && chown(target.c_str(), 1000, 1001) == 0;
        if (!otherOwner && std::string(step.call) == "fchown")
            continue;
        {
            ScopedPlatformFault fault(std::string(step.call) + ":" + dir.path() + "/");
            EXPECT_EQ(0, writeFileAtomically(target, content)) << step.step;
        }
        EXPECT_EQ(old, readBytes(target)) << step.step;
        EXPECT_EQ(0600u, permissionsOf(target)) << step.step;
        EXPECT_EQ(otherOwner ? 1000u : geteuid(), ownerOf(target)) << step.step;
        EXPECT_EQ(std::set<std::string>{"CheckMD5Info.xml"}, listDirectory(dir.path())) << step.step;
    }
}

TEST_F(AtomicFileWriterFaultTest, FaultsElsewhereLeaveTheWriteAlone)
{
    ScopedTempDir dir;
    const std::string target = dir.file("CheckMD5Info.xml");
    writeBytes(target, "old");
    ASSERT_EQ(0, chmod(target.c_str(), 0600));
    {
        ScopedPlatformFault fault("fwrite:/nonexistent/,fflush:/nonexistent/,fsync:/nonexistent/,"
                                  "fchown:/nonexistent/,fchmod:/nonexistent/,rename:/nonexistent/");
        EXPECT_EQ(1, writeFileAtomically(target, std::string("new")));
    }
    EXPECT_EQ("new", readBytes(target));
    EXPECT_EQ(0600u, permissionsOf(target));
    EXPECT_EQ(std::set<std::string>{"CheckMD5Info.xml"}, listDirectory(dir.path()));
}
