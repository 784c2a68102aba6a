/*
 * Checks DiskManager's file-system helpers on each test's own temporary folder: a test builds a
 * small tree with the fixture's helpers, calls one helper, then checks its 1-or-0 result, what it
 * printed (caught by CapturedOutput) and the tree left on disk. Results differ from one operation
 * to another, so the expectations pin each down, such as which calls give 1 for a folder that
 * cannot be opened. The move tests run moveFile inside a Sandbox through the system-control probe
 * program, while a CommandService records the command lines it receives.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "CapturedOutput.h"
#include "CommandService.h"
#include "Sandbox.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "core/KwVariant.h"
#include "core/PrintSwitch.h"
#include "system/DiskManager.h"

namespace
{
class DiskManagerTest : public testing::Test
{
protected:
    std::string path(const std::string& name) const { return m_dir.file(name); }
    void makeFile(const std::string& name, const std::string& content = "") { writeBytes(path(name), content); }
    // ASSERT_EQ in a void helper returns only from the helper, so a failed mkdir is reported but
    // the calling test carries on.
    void makeDir(const std::string& name) { ASSERT_EQ(0, mkdir(path(name).c_str(), 0755)); }
    bool isDir(const std::string& name) const
    {
        struct stat info;
        return stat(path(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    // Runs the call, returning what it printed.
    template <class Call>
    std::string printed(Call call)
    {
        // Output is caught only while captured lives, so the text holds just what call printed.
        CapturedOutput captured;
        call();
        return captured.text();
    }
    ScopedTempDir m_dir;
};

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(DiskManagerTest, MakeDirsCreatesEveryMissingLevel)
{
    // With the mask fixed at 022, the 0600 checked below comes from makeDirs itself, on every
    // level, and not from whatever mask the test runner had.
    const mode_t oldMask = umask(022);
    // The doubled slash makes an empty level; the three levels a, a/b and a/b/c must still come
    // out.
    EXPECT_EQ(1, DiskManager::makeDirs((path("a") + "/b//c").c_str()));
    umask(oldMask);
    for (const char* level : {"a", "a/b", "a/b/c"}) {
        struct stat info;
        ASSERT_EQ(0, stat(path(level).c_str(), &info)) << level;
        EXPECT_EQ(0600u, info.st_mode & 0777) << level;
    }
    EXPECT_EQ(1, DiskManager::makeDirs(path("a").c_str())); // exists already
}

TEST_F(DiskManagerTest, MakeDirsKeepsRelativePathsRelative)
{
    char previous[4096];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    ASSERT_EQ(0, chdir(m_dir.path().c_str()));
    // The result is kept so that the working folder is restored before any check runs and later
    // tests do not run inside this folder.
    const int result = DiskManager::makeDirs("rel/sub");
    ASSERT_EQ(0, chdir(previous));
    EXPECT_EQ(1, result);
    EXPECT_TRUE(isDir("rel/sub"));
}

// Hidden names and folders are skipped even when they match "*.xml", and matches are appended
// after what names already held ("kept").
TEST_F(DiskManagerTest, FileListMatchesFilesOnlyAndAppends)
{
    makeFile("a.xml");
    makeFile("b.xml");
    makeFile("c.txt");
    makeFile(".hidden.xml");
    makeDir("x.xml");
    std::vector<std::string> names{"kept"};
    EXPECT_EQ(1, DiskManager::getFileList(m_dir.path(), names, "*.xml"));
    EXPECT_EQ((std::vector<std::string>{"a.xml", "b.xml", "kept"}), sorted(names));
    // A missing folder gives 0 here, unlike the 1 that isEmptyDir, getDirList, removeDirectory and
    // copyDirectory give in the test below.
    EXPECT_EQ(0, DiskManager::getFileList(path("missing"), names, "*"));
}

TEST_F(DiskManagerTest, DirListAndPredicates)
{
    makeDir("sub1");
    makeDir("sub2");
    makeDir(".git");
    makeFile("f");
    std::vector<std::string> dirs;
    EXPECT_EQ(1, DiskManager::getDirList(m_dir.path(), dirs));
    EXPECT_EQ((std::vector<std::string>{"sub1", "sub2"}), sorted(dirs));

    EXPECT_EQ(1, DiskManager::isFileExist(path("sub1").c_str())); // any kind of entry
    EXPECT_EQ(0, DiskManager::isPathExist(path("none").c_str()));
    EXPECT_EQ(0, DiskManager::isEmptyDir(m_dir.path()));
    EXPECT_EQ(1, DiskManager::isEmptyDir(path("sub1")));
    // The outer folder holds sub-folders, so isBottomDir gives 0, and its printed text starts with
    // the function's name (find returns 0).
    EXPECT_EQ(0, printed([&] { EXPECT_EQ(0, DiskManager::isBottomDir(m_dir.path().c_str())); }).find(
                     "DiskManager::isBottomDir("));
    EXPECT_EQ(1, DiskManager::isBottomDir(path("sub1").c_str()));
}

// For a folder that cannot be opened, four operations print the same "open dir(...) error" line
// and still give 1, so their result alone does not tell a missing folder from success; here only
// getDirSize gives 0.
TEST_F(DiskManagerTest, UnopenableDirectoryResultsDifferByOperation)
{
    const std::string missing = path("missing");
    const std::string message = "open dir(" + missing + ") error\n";
    std::vector<std::string> out;
    uint64_t total = 0;
    EXPECT_EQ(message, printed([&] { EXPECT_EQ(1, DiskManager::isEmptyDir(missing)); }));
    EXPECT_EQ(message, printed([&] { EXPECT_EQ(1, DiskManager::getDirList(missing, out)); }));
    EXPECT_EQ(message, printed([&] { EXPECT_EQ(1, DiskManager::removeDirectory(missing)); }));
    EXPECT_EQ(message, printed([&] { EXPECT_EQ(1, DiskManager::copyDirectory(missing, path("made"))); }));
    EXPECT_EQ(0, DiskManager::getDirSize(missing.c_str(), total));
}

// With printing switched off, the two calls print three lines in all when KwVariant::printSwitch
// is false and none when it is true; printing is switched back on before the count so the process
// prints as usual afterwards.
TEST_F(DiskManagerTest, PrintSwitchSilencesTheMessagesWhereTheProgramHasOne)
{
    setPrintEnabled(false);
    const std::string text = printed([&] {
        DiskManager::isBottomDir(path("missing").c_str());
        DiskManager::isEmptyDir(path("missing"));
    });
    setPrintEnabled(true);
    EXPECT_EQ(KwVariant::printSwitch ? 0u : 3u, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST_F(DiskManagerTest, DirSizeAddsEveryFileBelow)
{
    makeDir("d");
    makeDir("d/e");
    makeFile("d/one", "12345");
    makeFile("d/e/two", "123");
    makeFile("d/.hidden", "1234567");
    // total starts at 10 and must end at 18: the sizes are added to it, 10 + 5 ("one") + 3
    // ("e/two"), while the 7 bytes of ".hidden" are not counted.
    uint64_t total = 10;
    EXPECT_EQ(1, DiskManager::getDirSize(path("d").c_str(), total));
    EXPECT_EQ(18u, total);
}

TEST_F(DiskManagerTest, CopyDirectoryMakesTheTreeWithoutFiles)
{
    makeDir("src");
    makeDir("src/inner");
    makeFile("src/inner/file", "data");
    // Besides the inner folder, copyDirectory has to make dst, the missing parent of dst/copy, yet
    // it copies no file.
    EXPECT_EQ(1, DiskManager::copyDirectory(path("src"), path("dst/copy")));
    EXPECT_TRUE(isDir("dst/copy/inner"));
    EXPECT_EQ(0, access(path("dst/copy/inner/file").c_str(), F_OK) == 0 ? 1 : 0);
}

TEST_F(DiskManagerTest, RemoveDirectoryRemovesTheTreeButNotLinkedTargets)
{
    makeDir("keep");
    makeFile("keep/precious", "x");
    makeDir("tree");
    makeDir("tree/sub");
    makeFile("tree/sub/f");
    // The link inside the tree names a folder outside it; the tree must go, link included, without
    // anything being removed through it, so keep/precious stays.
    ASSERT_EQ(0, symlink(path("keep").c_str(), path("tree/link").c_str()));
    EXPECT_EQ(1, DiskManager::removeDirectory(path("tree")));
    EXPECT_NE(0, access(path("tree").c_str(), F_OK));
    EXPECT_EQ(0, access(path("keep/precious").c_str(), F_OK));
}

TEST_F(DiskManagerTest, OverlongChildPathIsRefusedNotCut)
{
    // The child path would pass the 255-byte buffer: nothing is removed
    // under a cut name, and the failure is reported.
    std::string deep = "t";
    makeDir(deep);
    // The loop tests the next level before making it, so it ends with deep still within
    // MAX_CHILD_PATH and one more 61-byte step ("/" plus 60 names) past it; leaf is that step.
    while ((path(deep) + "/" + std::string(60, 'n')).size() <= DiskManager::MAX_CHILD_PATH) {
        deep += "/" + std::string(60, 'n');
        makeDir(deep);
    }
    const std::string leaf = deep + "/" + std::string(60, 'n');
    makeFile(leaf, "x");
    EXPECT_EQ(0, DiskManager::removeDirectory(path("t")));
    EXPECT_EQ(0, access(path(leaf).c_str(), F_OK));
}

TEST_F(DiskManagerTest, CreateAndRemoveFile)
{
    makeFile("existing", "kept");
    EXPECT_EQ(1, DiskManager::createFile(path("new").c_str()));
    // Creating an existing file gives 1 and leaves its content, so createFile does not truncate.
    EXPECT_EQ(1, DiskManager::createFile(path("existing").c_str()));
    EXPECT_EQ("kept", readBytes(path("existing")));
    EXPECT_EQ(0, DiskManager::createFile(path("no/such/dir").c_str()));
    EXPECT_EQ(1, DiskManager::removeFile(path("new").c_str()));
    EXPECT_EQ(0, DiskManager::removeFile(path("new").c_str()));
}

TEST_F(DiskManagerTest, DiskSpaceOfTheTemporaryFolder)
{
    uint32_t total = 0;
    uint32_t used = 0;
    EXPECT_EQ(1, DiskManager::getDiskSpace(m_dir.path().c_str(), total, used));
    EXPECT_GT(total, 0u);
    EXPECT_LE(used, total);
    EXPECT_EQ(0, DiskManager::getDiskSpace("", total, used));
}

TEST(DiskManagerMove, MoveGoesThroughTheCommandServiceWithQuotedPaths)
{
    // moveFile talks to the fixed socket, so it runs inside the sandbox
    // through the probe; here the command line it builds is checked.
    Sandbox sandbox;
    sandbox.makeFolder("/mnt/mtd");
    sandbox.writeFile("/mnt/mtd/a file", "moved");
    CommandService service(sandbox);
    SandboxResult result = sandbox.run(KW_PROGRAM_SYSTEM_CONTROL_PROBE, {"move", "/mnt/mtd/a file", "/mnt/mtd/b"});
    EXPECT_EQ(0, result.status) << result.out << result.err;
    service.stop();
    // The path with a space becomes one single-quoted word while the plain path stays bare; the
    // list is read only after the service is stopped.
    EXPECT_EQ(std::vector<std::string>{"mv '/mnt/mtd/a file' /mnt/mtd/b"}, service.commands());
    EXPECT_EQ("moved", sandbox.readFile("/mnt/mtd/b"));
}

TEST(DiskManagerMove, ZeroExactlyWhenTheLineIsNotSent)
{
    // "mv /mnt/aaa... /mnt/b" of a given length; the service takes 999 bytes
    // at most. Its answer, even -9, does not count: only whether it got the line.
    const auto moveLine = [](size_t length) { return "mv /mnt/" + std::string(length - 15, 'a') + " /mnt/b"; };
    // The fixed parts "mv /mnt/" (8 bytes) and " /mnt/b" (7) take 15, so length 999 gives 984
    // 'a's; the service answers -9 in every case, yet a 999-byte line counts as moved (probe
    // status 0), even when the service closes without answering, while 1000 bytes and more, or no
    // service, give 0 and no received line.
    const struct
    {
        size_t length;
        CommandService::Mode mode;
        int probeStatus; // 0: moveFile gave 1
        bool received;
    } cases[] = {
        {999, CommandService::Mode::Fixed, 0, true},     {1000, CommandService::Mode::Fixed, 1, false},
        {1023, CommandService::Mode::Fixed, 1, false},   {1024, CommandService::Mode::Fixed, 1, false},
        {999, CommandService::Mode::Close, 0, true},     {20, CommandService::Mode::Absent, 1, false},
    };
    Sandbox sandbox;
    for (const auto& c : cases) {
        const std::string line = moveLine(c.length);
        ASSERT_EQ(c.length, line.size());
        CommandService service(sandbox, c.mode, -9);
        // substr(3, size - 10) drops "mv " and " /mnt/b", leaving the source path the probe passes
        // to moveFile.
        SandboxResult result = sandbox.run(KW_PROGRAM_SYSTEM_CONTROL_PROBE,
                                           {"move", line.substr(3, line.size() - 10), "/mnt/b"});
        EXPECT_EQ(c.probeStatus, result.status) << c.length << result.err;
        service.stop();
        EXPECT_EQ(c.received ? std::vector<std::string>{line} : std::vector<std::string>{}, service.commands())
            << c.length;
    }
}

TEST(DiskManagerMove, RelativePathsBeginningWithADashAreFiles)
{
    Sandbox sandbox;
    sandbox.makeFolder("/mnt");
    sandbox.writeFile("/-d/f", "plain");
    sandbox.writeFile("/-d/a b", "quoted");
    CommandService service(sandbox);
    // Relative to the probe's and the service's working folder, "/".
    for (const auto& [src, dst] : {std::pair<const char*, const char*>{"-d/f", "/mnt/f"}, {"-d/a b", "/mnt/g"}}) {
        SandboxResult result = sandbox.run(KW_PROGRAM_SYSTEM_CONTROL_PROBE, {"move", src, dst});
        EXPECT_EQ(0, result.status) << result.out << result.err;
    }
    service.stop();
    // A leading '-' gets "./" in front so mv takes it as a path, not options; for the name with a
    // space the "./" goes inside the quotes.
    EXPECT_EQ((std::vector<std::string>{"mv ./-d/f /mnt/f", "mv './-d/a b' /mnt/g"}), service.commands());
    EXPECT_EQ("plain", sandbox.readFile("/mnt/f"));
    EXPECT_EQ("quoted", sandbox.readFile("/mnt/g"));
}
