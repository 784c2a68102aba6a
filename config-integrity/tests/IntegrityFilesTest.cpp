#include "IntegrityFiles.h"

#include <gtest/gtest.h>

#include <string>

#include "CapturedOutput.h"
#include "MD5Record.h"
#include "VerifiedCopy.h"

namespace
{
const std::string DIR = CONFIG_DIR;

TEST(IntegrityFilesTest, ProtectedNames)
{
    const std::pair<std::string, bool> cases[] = {
        {"a.ini", true},
        {"DeviceState.ini.txt", true},
        {"my file.ini", true},
        {"DeviceState.ini", false},
        {"PlatSystemConfigFile.ini", false},
        {"a.ini.bak", false},
        {"x.bak.old", false},
        {".bak", false},
    };
    for (const auto& [name, protectedName] : cases)
        EXPECT_EQ(protectedName, isProtectedName(name)) << name;
}

TEST(IntegrityFilesTest, BackupLiesInTheConfigurationDirectoryUnderTheBaseName)
{
    EXPECT_EQ(DIR + "/a.ini.bak", backupPathOf(DIR + "/a.ini"));
    EXPECT_EQ(DIR + "/qov_ipcamera.db.bak", backupPathOf(DATABASE_FILE));
    EXPECT_EQ(DIR + "/plain.bak", backupPathOf("plain"));
}

// A record file comes from the disk: only paths of the protected form are restored.
TEST(IntegrityFilesTest, OnlyProtectedPathsAreRestorable)
{
    const std::pair<std::string, bool> cases[] = {
        {DIR + "/a.ini", true},
        {DIR + "/;touch x", true},
        {DATABASE_FILE, true},
        {"/etc/passwd", false},
        {DIR + "/../../../../etc/passwd", false},
        {DIR + "/sub/a.ini", false},
        {DIR + "/", false},
        {DIR + "/.", false},
        {DIR + "/..", false},
        {DIR + "/.hidden", false},
        {DIR + "/a.ini.bak", false},
        {DIR + "/DeviceState.ini", false},
        {DIR + "//a.ini", false},
        {"a.ini", false},
        {"", false},
        {std::string(DATABASE_FILE) + "x", false},
    };
    for (const auto& [path, restorable] : cases)
        EXPECT_EQ(restorable, isRestorablePath(path)) << path;
}

// Each path is one shell word; a command that would not fit is refused, never cut.
TEST(VerifiedCopyTest, CopyCommandQuotesEachPathAndRefusesWhatDoesNotFit)
{
    std::string command;
    ASSERT_TRUE(buildCopyCommand(DIR + "/a.ini", DIR + "/a.ini.bak", command));
    EXPECT_EQ("cp " + DIR + "/a.ini " + DIR + "/a.ini.bak -f", command);
    ASSERT_TRUE(buildCopyCommand(DIR + "/it's a;touch x", DIR + "/b", command));
    EXPECT_EQ("cp '" + DIR + "/it'\\''s a;touch x' " + DIR + "/b -f", command);

    // "cp ", the source, " ", the destination "d", " -f" and the NUL.
    const std::string longest(COPY_COMMAND_SIZE - std::string("cp  d -f").size() - 1, 'n');
    ASSERT_TRUE(buildCopyCommand(longest, "d", command));
    EXPECT_EQ(COPY_COMMAND_SIZE - 1, command.size());
    command = "kept";
    EXPECT_FALSE(buildCopyCommand(longest + "n", "d", command));
    EXPECT_EQ("kept", command);
}

// Every name the file systems take is backed up and restored, unless its
// quoting makes the commands longer than the command service takes.
TEST(VerifiedCopyTest, TheCopyCommandsOfEveryPlainNameFit)
{
    EXPECT_TRUE(copyCommandsFit(DIR + "/" + std::string(96, 'n')));
    EXPECT_TRUE(copyCommandsFit(DIR + "/" + std::string(97, 'n')));
    EXPECT_TRUE(copyCommandsFit(DIR + "/" + std::string(251, 'n'))); // its backup's name has 255 bytes
    EXPECT_TRUE(copyCommandsFit(DIR + "/" + std::string(100, '\'')));
    EXPECT_FALSE(copyCommandsFit(DIR + "/" + std::string(120, '\'')));
}

// A backup that is not made runs nothing and says why on standard error:
// standard output holds the tool's messages and copy commands alone.
TEST(BackupFileTest, ABackupNotMadeIsSaidOnStandardError)
{
    const std::string path = DIR + "/" + std::string(120, '\'');
    CapturedOutput out;
    CapturedOutput err(CapturedOutput::STDERR);
    EXPECT_EQ(0, backupFile(path, std::string(32, '0')));
    EXPECT_EQ("", out.text());
    EXPECT_EQ("  " + path + " backup command too long, not backed up \n", err.text());
}
} // namespace
