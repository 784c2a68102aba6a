/*
 * Checks writeFileAtomically, which puts new content at a path by way of a hidden temporary file
 * beside it, both in its string form and in its form that takes a callback writing to a FILE*.
 * Each test works in its own ScopedTempDir, and files() lists that folder by name so a test can
 * show that no temporary survives a write, a failure or an exception. The cases cover kept mode,
 * owner, group and set-id bits, links followed to their final target, names that fill a folder
 * entry, leftovers of ended writers that the next write removes, and eight threads writing one
 * file at once. Success returns 1 and failure 0.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ForkedChild.h"
#include "Privileges.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "io/AtomicFileWriter.h"

namespace
{
// The result of stat is not checked, so a missing path leaves info zeroed and gives 0. The 07777
// mask keeps the permission, set-id and sticky bits and drops the file type bits, so a regular
// file set to 0640 reads back as 0640.
mode_t permissionsOf(const std::string& path)
{
    struct stat info{};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// lstat looks at the entry itself, so a link counts as a link even when its target is missing or
// is itself a link; a missing path gives false.
bool isSymbolicLink(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Each test gets a fresh folder. path() names a file in it, and files() returns the names found
// there, hidden ones included, which the leftover tests rely on.
class AtomicFileWriterTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return m_dir.file(name); }
    std::set<std::string> files() const { return listDirectory(m_dir.path()); }

    ScopedTempDir m_dir;
};

// The old content is longer than the new, so a write that reused the file without cutting it would
// leave a tail after "new". The mode 0640 is set by hand, so reading it back shows the replacement
// was given the old file's mode.
TEST_F(AtomicFileWriterTest, ReplacesTheContentAndKeepsThePermissions)
{
    const std::string target = path("CheckMD5Info.xml");
    writeBytes(target, "old content, longer than the new");
    ASSERT_EQ(0, chmod(target.c_str(), 0640));
    EXPECT_EQ(1, writeFileAtomically(target, std::string("new")));
    EXPECT_EQ("new", readBytes(target));
    EXPECT_EQ(0640u, permissionsOf(target));
    EXPECT_EQ(std::set<std::string>{"CheckMD5Info.xml"}, files());
}

// fopen creates with 0666 less the umask, and 0666 with 027 cleared is 0640. The old mask is put
// back right after the write so that later tests run under it again.
TEST_F(AtomicFileWriterTest, NewFileGetsTheModeThatFopenGives)
{
    const mode_t mask = umask(027);
    EXPECT_EQ(1, writeFileAtomically(path("new.xml"), std::string("x")));
    umask(mask);
    EXPECT_EQ(0640u, permissionsOf(path("new.xml")));
}

// Writing no bytes still counts as success, and the three old bytes must be gone.
TEST_F(AtomicFileWriterTest, EmptyContentMakesAnEmptyFile)
{
    writeBytes(path("a.xml"), "old");
    EXPECT_EQ(1, writeFileAtomically(path("a.xml"), std::string()));
    EXPECT_EQ("", readBytes(path("a.xml")));
}

// The callback form fails either by returning false, which gives 0, or by throwing, which reaches
// the caller unchanged. In both cases "partial" never reaches the target and no temporary is left.
TEST_F(AtomicFileWriterTest, FailedOrThrowingWriterLeavesTheOldFile)
{
    const std::string target = path("a.xml");
    writeBytes(target, "old");
    EXPECT_EQ(0, writeFileAtomically(target, [](FILE* stream) {
                  fputs("partial", stream);
                  return false;
              }));
    EXPECT_THROW(writeFileAtomically(target,
                                     [](FILE* stream) -> bool {
                                         fputs("partial", stream);
                                         throw std::runtime_error("lock error");
                                     }),
                 std::runtime_error);
    EXPECT_EQ("old", readBytes(target));
    EXPECT_EQ(std::set<std::string>{"a.xml"}, files());
}

TEST_F(AtomicFileWriterTest, ANameThatFillsTheFolderEntryIsStillWritten)
{
    // A file system takes names of up to 255 bytes; ".<name>.tmp<pid>.<count>"
    // does not fit there when the name itself nearly fills them.
    for (size_t length : {235u, 250u, 254u, 255u}) {
        // length - 4 letters plus ".xml" make a name of exactly length bytes. For 255 that is 251
        // letters and a name that fills the entry, so no suffix fits after it.
        const std::string name = std::string(length - 4, 'c') + ".xml";
        // Both creating and replacing are tried. The unlink at the end of each round lets the next
        // "created" round start without the file.
        for (bool exists : {false, true}) {
            const std::string what = std::to_string(length) + (exists ? " replaced" : " created");
            const std::string target = path(name.c_str());
            if (exists)
                writeBytes(target, "old");
            EXPECT_EQ(1, writeFileAtomically(target, std::string("new"))) << what;
            EXPECT_EQ("new", readBytes(target)) << what;
            // Only the name itself may remain, even where the temporary had to take a shortened
            // name.
            EXPECT_EQ(std::set<std::string>{name}, files()) << what;
            unlink(target.c_str());
        }
    }
}

// Three paths cannot take a file: one in a folder that does not exist, the temp folder itself, and
// an empty string. Each returns 0, and the folder stays empty afterwards.
TEST_F(AtomicFileWriterTest, UnwritablePlacesFail)
{
    EXPECT_EQ(0, writeFileAtomically(path("missing/a.xml"), std::string("x")));
    EXPECT_EQ(0, writeFileAtomically(m_dir.path(), std::string("x")));
    EXPECT_EQ(0, writeFileAtomically("", std::string("x")));
    EXPECT_TRUE(files().empty());
}

// Writing through a link must change the file the link points at and keep the link as a separate
// entry, not turn it into a regular file.
TEST_F(AtomicFileWriterTest, ASymbolicLinkStaysALinkToTheNewContent)
{
    writeBytes(path("real.xml"), "old");
    ASSERT_EQ(0, symlink("real.xml", path("link.xml").c_str()));
    EXPECT_EQ(1, writeFileAtomically(path("link.xml"), std::string("new")));
    struct stat link{};
    ASSERT_EQ(0, lstat(path("link.xml").c_str(), &link));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ("new", readBytes(path("real.xml")));
    EXPECT_EQ((std::set<std::string>{"link.xml", "real.xml"}), files());
}
// Runs only where owners can be changed. The cases pair owner 1000 or 0 with group 1001 or 0, and
// modes with set-group-id (02750) or set-user-id (04755). Each round rewrites the file and sets
// owner before mode, so the file really has those bits before the write. Failures print the mode
// in octal.
TEST_F(AtomicFileWriterTest, KeepsOwnerGroupAndSetIdBits)
{
    SKIP_UNLESS_OWNERS_CAN_BE_CHANGED();
    // A change of owner clears the set-id bits: the mode must come after it.
    const struct
    {
        uid_t owner;
        gid_t group;
        mode_t mode;
    } cases[] = {{1000, 1001, 0640}, {0, 1001, 02750}, {1000, 0, 04755}, {0, 0, 0600}};
    const std::string target = path("moduleConfig.xml");
    for (const auto& c : cases) {
        writeBytes(target, "old");
        ASSERT_EQ(0, chown(target.c_str(), c.owner, c.group));
        ASSERT_EQ(0, chmod(target.c_str(), c.mode));
        EXPECT_EQ(1, writeFileAtomically(target, std::string("new")));
        struct stat info{};
        ASSERT_EQ(0, stat(target.c_str(), &info));
        EXPECT_EQ(c.owner, info.st_uid) << std::oct << c.mode;
        EXPECT_EQ(c.group, info.st_gid) << std::oct << c.mode;
        EXPECT_EQ(c.mode, info.st_mode & 07777) << std::oct << c.mode;
        EXPECT_EQ("new", readBytes(target));
    }
}

// real.xml does not exist yet, so the write creates it where the link points and leaves the link
// as it was.
TEST_F(AtomicFileWriterTest, ADanglingLinkGetsItsTargetWritten)
{
    ASSERT_EQ(0, symlink("real.xml", path("link.xml").c_str()));
    EXPECT_EQ(1, writeFileAtomically(path("link.xml"), std::string("new")));
    EXPECT_TRUE(isSymbolicLink(path("link.xml")));
    EXPECT_EQ("new", readBytes(path("real.xml")));
    EXPECT_EQ((std::set<std::string>{"link.xml", "real.xml"}), files());
}

TEST_F(AtomicFileWriterTest, LinksToLinksAreFollowedFromEachLinksFolder)
{
    // link.xml -> sub/middle.xml -> ../real.xml: a relative link is read from its own folder.
    ASSERT_EQ(0, mkdir(path("sub").c_str(), 0755));
    writeBytes(path("real.xml"), "old");
    ASSERT_EQ(0, symlink("../real.xml", path("sub/middle.xml").c_str()));
    ASSERT_EQ(0, symlink("sub/middle.xml", path("link.xml").c_str()));
    EXPECT_EQ(1, writeFileAtomically(path("link.xml"), std::string("new")));
    EXPECT_TRUE(isSymbolicLink(path("link.xml")));
    EXPECT_TRUE(isSymbolicLink(path("sub/middle.xml")));
    EXPECT_EQ("new", readBytes(path("real.xml")));
    // real.xml is reached from sub as ../real.xml, so its new content lands in the main folder,
    // and sub must still hold only its link, with no temporary beside it.
    EXPECT_EQ((std::set<std::string>{"link.xml", "real.xml", "sub"}), files());
    EXPECT_EQ(std::set<std::string>{"middle.xml"}, listDirectory(path("sub")));
}

// A writer or copy that was killed leaves its temporary file beside the
// target; the next write removes those of processes that have ended, and
// nothing else: not a running process's, not another file's, not a name
// of another form, and a link only as a name (its target stays).
TEST_F(AtomicFileWriterTest, TheNextWriteRemovesWhatEndedWritersLeft)
{
    // One process id that is no longer running and this process's own id; leftovers are told apart
    // by the id in their name.
    const std::string ended = std::to_string(endedProcessId());
    const std::string running = std::to_string(getpid());
    // 251 letters and ".xml" make a 255-byte name. hiddenNameBeside gives the leftover name a
    // temporary of that file would have for id ended and count 4, and that name cannot hold the
    // whole file name.
    const std::string longName = std::string(251, 'l') + ".xml";
    const std::string longEnded = hiddenNameBeside(longName, ".tmp" + ended + ".4");
    const std::set<std::string> removed = {
        ".a.xml.tmp" + ended + ".0", // the whole-file writer's
        ".a.xml.tmp" + ended,        // the replacing copy's
        ".a.xml.tmp" + ended + ".9", // a link: removed, its target kept
    };
    // Each kept name differs from the removed forms in one way: a running id, another file's name,
    // an id with a leading 0, a count that is not a number, no leading dot, a leftover that
    // belongs to the long name, or the link's target.
    const std::set<std::string> kept = {
        ".a.xml.tmp" + running + ".0",
        ".a.xml.tmp" + running,
        ".b.xml.tmp" + ended + ".0",
        ".a.xml.tmp0" + ended + ".0",
        ".a.xml.tmp" + ended + ".x",
        "a.xml.tmp" + ended,
        longEnded,
        "victim",
    };
    for (const std::string& name : removed)
        writeBytes(path(name.c_str()), "left");
    // The last removed name becomes a link to victim, so a cleanup that followed links would
    // delete or change victim instead of removing the link.
    ASSERT_EQ(0, unlink(path((".a.xml.tmp" + ended + ".9").c_str()).c_str()));
    ASSERT_EQ(0, symlink("victim", path((".a.xml.tmp" + ended + ".9").c_str()).c_str()));
    for (const std::string& name : kept)
        writeBytes(path(name.c_str()), "left");

    // Writing a.xml removes only its own three leftovers; longEnded belongs to the long name and
    // stays until that name is written.
    EXPECT_EQ(1, writeFileAtomically(path("a.xml"), std::string("new")));
    std::set<std::string> expected = kept;
    expected.insert("a.xml");
    EXPECT_EQ(expected, files());
    EXPECT_EQ("left", readBytes(path("victim")));

    // A long name's temporary file keeps only part of it.
    EXPECT_EQ(1, writeFileAtomically(path(longName.c_str()), std::string("new")));
    // The second write, to the long name, recognises its own shortened leftover and removes it.
    expected.erase(longEnded);
    expected.insert(longName);
    EXPECT_EQ(expected, files());
}

// The suffix is the last ".tmp" of the name: a file whose own name holds
// ".tmp" has its leftovers removed too.
TEST_F(AtomicFileWriterTest, LeftoversOfANameHoldingTmpAreRemoved)
{
    // These are both leftover forms of a.tmp.xml, with and without a count. Splitting
    // ".a.tmp.xml.tmp<id>" at the first ".tmp" would give a name that does not match a.tmp.xml.
    const std::string ended = std::to_string(endedProcessId());
    const std::set<std::string> leftovers = {".a.tmp.xml.tmp" + ended, ".a.tmp.xml.tmp" + ended + ".3"};
    for (const std::string& name : leftovers)
        writeBytes(path(name.c_str()), "left");
    EXPECT_EQ(1, writeFileAtomically(path("a.tmp.xml"), std::string("new")));
    EXPECT_EQ(std::set<std::string>{"a.tmp.xml"}, files());
}

// A process that the writer may not signal runs: a writer that is not root
// leaves the temporary file of a running root process (here init's) alone.
TEST_F(AtomicFileWriterTest, ATemporaryOfAProcessOfAnotherUserStays)
{
    // Runs only where this process can give up root. The leftovers carry id 1, init's id. The
    // folder is opened to everyone because the writer is a child that gives up root before it
    // writes.
    SKIP_UNLESS_USER_CAN_BE_GIVEN_UP();
    const std::set<std::string> leftovers = {".a.xml.tmp1", ".a.xml.tmp1.0"};
    for (const std::string& name : leftovers)
        writeBytes(path(name.c_str()), "left");
    ASSERT_EQ(0, chmod(m_dir.path().c_str(), 0777));
    const std::string target = path("a.xml");
    // The child's return value is its exit code. It first checks that it can no longer signal
    // init, so a pass shows that a writer unable to signal a process keeps that process's
    // leftovers.
    Child writer([&target](const Channel&) {
        if (!giveUpRoot())
            return 2;
        // Init runs as root: this process may not signal it.
        if (kill(1, 0) == 0 || errno != EPERM)
            return 3;
        return writeFileAtomically(target, std::string("new")) == 1 ? 0 : 1;
    });
    ASSERT_EQ(0, writer.finish()) << "2: root could not be given up; 3: init could be signalled; 1: the write failed";
    std::set<std::string> expected = leftovers;
    expected.insert("a.xml");
    EXPECT_EQ(expected, files());
}

// Writers of one file in several threads each get a temporary file of their own.
TEST_F(AtomicFileWriterTest, ConcurrentWritesOfOneFileAllSucceed)
{
    // Eight threads each write one file a hundred times, each with content of its own length and
    // letter; for example, thread 3 writes 1003 copies of 'd'.
    constexpr int THREADS = 8;
    constexpr int WRITES = 100;
    const std::string target = path("a.xml");
    std::atomic<int> failures{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t)
        writers.emplace_back([&target, &failures, t] {
            const std::string content(1000 + t, static_cast<char>('a' + t));
            for (int i = 0; i < WRITES; ++i)
                if (writeFileAtomically(target, content) != 1)
                    ++failures;
        });
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(0, failures.load());
    const std::string last = readBytes(target);
    ASSERT_FALSE(last.empty());
    // Whichever write came last, the file must hold one thread's bytes, all of one letter, so
    // bytes from two writers mixed in one file would fail this check.
    EXPECT_EQ(std::string(last.size(), last[0]), last);
    EXPECT_EQ(std::set<std::string>{"a.xml"}, files());
}

// a.xml and b.xml point at each other, so following them never ends. The write must give up with
// 0, leave both links, and add no file.
TEST_F(AtomicFileWriterTest, LinksThatLoopFailAndChangeNothing)
{
    ASSERT_EQ(0, symlink("b.xml", path("a.xml").c_str()));
    ASSERT_EQ(0, symlink("a.xml", path("b.xml").c_str()));
    EXPECT_EQ(0, writeFileAtomically(path("a.xml"), std::string("new")));
    EXPECT_TRUE(isSymbolicLink(path("a.xml")));
    EXPECT_TRUE(isSymbolicLink(path("b.xml")));
    EXPECT_EQ((std::set<std::string>{"a.xml", "b.xml"}), files());
}
} // namespace
