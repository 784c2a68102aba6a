#include "system/ReplacingCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandService.h"
#include "ForkedChild.h"
#include "Sandbox.h"

namespace
{
/// The hidden names a world folder holds: temporary files left behind.
std::vector<std::string> hiddenNames(const Sandbox& sandbox, const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.hostPath(folder)))
        if (entry.path().filename().string()[0] == '.')
            names.push_back(entry.path().filename());
    return names;
}

/// The probe's copy of source over destination: "<result> <command run>".
/// With a link target, the probe first plants a link to it at the name of
/// the temporary file it is about to copy into.
std::string copyInSandbox(const Sandbox& sandbox, const std::string& source, const std::string& destination,
                          const std::string& linkTarget = "")
{
    std::vector<std::string> arguments = {"copy", source, destination};
    if (!linkTarget.empty())
        arguments.push_back(linkTarget);
    const SandboxResult result = sandbox.run(KW_PROGRAM_SYSTEM_CONTROL_PROBE, arguments);
    EXPECT_EQ(0, result.status) << result.err;
    return result.out;
}
} // namespace

TEST(ReplacingCopy, TheTemporaryFileIsHiddenBesideTheFileAndFitsWhereItsNameFits)
{
    const std::string pid = std::to_string(getpid());
    EXPECT_EQ("/mnt/mtd/.a.ini.bak.tmp" + pid, temporaryCopyPath("/mnt/mtd/a.ini.bak"));
    EXPECT_EQ(".a.tmp" + pid, temporaryCopyPath("a"));
    const std::string longest(255, 'n');
    const std::string temporary = temporaryCopyPath("/mnt/" + longest);
    EXPECT_EQ(0u, temporary.rfind("/mnt/.nnn", 0)) << temporary;
    EXPECT_EQ(255u, temporary.size() - std::string("/mnt/").size()) << temporary;
}

// The copy reaches the file a link names, which keeps its mode; the link stays.
TEST(ReplacingCopy, ACopyReplacesTheFileALinkNamesAndKeepsItsMode)
{
    Sandbox sandbox;
    sandbox.writeFile("/mnt/new", "new content");
    sandbox.writeFile("/mnt/real", "old", 0600);
    ASSERT_EQ(0, symlink("real", sandbox.hostPath("/mnt/link").c_str()));
    CommandService service(sandbox);

    EXPECT_EQ("1 cp /mnt/new /mnt/.real.tmp", copyInSandbox(sandbox, "/mnt/new", "/mnt/link").substr(0, 28));
    EXPECT_EQ("new content", sandbox.readFile("/mnt/real"));
    EXPECT_TRUE(std::filesystem::is_symlink(sandbox.hostPath("/mnt/link")));
    struct stat real{};
    ASSERT_EQ(0, stat(sandbox.hostPath("/mnt/real").c_str(), &real));
    EXPECT_EQ(0600u, real.st_mode & 07777);
    EXPECT_TRUE(hiddenNames(sandbox, "/mnt").empty());
}

// A copy that fails (its source is missing; the service cannot be reached)
// leaves the file as it was and nothing beside it.
TEST(ReplacingCopy, AFailedCopyLeavesTheFile)
{
    Sandbox sandbox;
    sandbox.writeFile("/mnt/real", "old");
    for (const CommandService::Mode mode : {CommandService::Mode::Run, CommandService::Mode::Absent}) {
        CommandService service(sandbox, mode);
        EXPECT_EQ("-1 cp", copyInSandbox(sandbox, "/mnt/missing", "/mnt/real").substr(0, 5));
        EXPECT_EQ("old", sandbox.readFile("/mnt/real"));
        EXPECT_TRUE(hiddenNames(sandbox, "/mnt").empty());
    }
}

// A copy cut short by a kill leaves its temporary file at full size; the
// next copy of the file removes it, and those of the whole-file writer,
// once their process has ended. A running process's are left alone (the
// sandboxed probe sees the test's processes).
TEST(ReplacingCopy, TheNextCopyRemovesWhatEndedCopiesLeft)
{
    Sandbox sandbox;
    sandbox.writeFile("/mnt/new", "new content");
    sandbox.writeFile("/mnt/real", "old");
    const std::string ended = std::to_string(endedProcessId());
    const std::string running = std::to_string(getpid());
    for (const std::string& leftover : {".real.tmp" + ended, ".real.tmp" + ended + ".2", ".real.tmp" + running})
        sandbox.writeFile("/mnt/" + leftover, std::string(100000, 'x'));
    CommandService service(sandbox);

    EXPECT_EQ("1 cp", copyInSandbox(sandbox, "/mnt/new", "/mnt/real").substr(0, 4));
    EXPECT_EQ("new content", sandbox.readFile("/mnt/real"));
    EXPECT_EQ(std::vector<std::string>{".real.tmp" + running}, hiddenNames(sandbox, "/mnt"));
}

// A link at the very name the copy is about to make (left by an earlier run
// under the same process id, or planted) does not take the copy elsewhere:
// the file becomes a regular file with the new content, the link's target
// stays as it was.
TEST(ReplacingCopy, ALinkAtTheTemporaryNameDoesNotRedirectTheCopy)
{
    Sandbox sandbox;
    sandbox.writeFile("/mnt/new", "new content");
    sandbox.writeFile("/mnt/real", "old");
    sandbox.writeFile("/mnt/victim", "precious");
    CommandService service(sandbox);

    EXPECT_EQ("1 cp", copyInSandbox(sandbox, "/mnt/new", "/mnt/real", "/mnt/victim").substr(0, 4));
    EXPECT_FALSE(std::filesystem::is_symlink(sandbox.hostPath("/mnt/real")));
    EXPECT_EQ("new content", sandbox.readFile("/mnt/real"));
    EXPECT_EQ("precious", sandbox.readFile("/mnt/victim"));
    EXPECT_TRUE(hiddenNames(sandbox, "/mnt").empty());
}
