#include "system/ReplacingCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CommandService.h"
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
std::string copyInSandbox(const Sandbox& sandbox, const std::string& source, const std::string& destination)
{
    const SandboxResult result = sandbox.run(KW_PROGRAM_SYSTEM_CONTROL_PROBE, {"copy", source, destination});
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
