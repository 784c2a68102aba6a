// Trellisk run as built, in a sandbox: the configuration directory, the log
// directory with the database file and the record file lie in the world;
// the copies go to the harness's command service, which runs them with the
// real /bin/sh and cp inside the sandbox. Digests are checked against
// md5sum, the record file by its attributes in order, the log by its lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "CommandService.h"
#include "LogLines.h"
#include "Md5sum.h"
#include "Sandbox.h"

namespace
{
using Attributes = std::vector<std::pair<std::string, std::string>>;

const std::string BANNER = "*********************************Trellisk 1.2*********************************\n";
const std::string CONFIG = "/mnt/mtd/code/config_file";
const std::string LOG_DIR = "/mnt/mtd/log";
const std::string RECORD = "/mnt/mtd/log/CheckMD5Info.xml";
const std::string DATABASE = "/mnt/mtd/log/qov_ipcamera.db";
const std::string DATABASE_BACKUP = CONFIG + "/qov_ipcamera.db.bak";
const std::string LOG = "/mnt/mtd/log/Varnhold.log";
const std::string MODULE = "MD5Checker";

std::string config(const std::string& name)
{
    return CONFIG + "/" + name;
}

/// A file's content of some size that differs by its seed.
std::string content(const std::string& seed, size_t size = 100)
{
    std::string text;
    while (text.size() < size)
        text += seed + " " + std::to_string(text.size()) + "\n";
    return text.substr(0, size);
}

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

/// Whether a line that Trellisk adds to say why stands whole on standard
/// error, and nowhere on standard output, which holds the tool's messages alone.
testing::AssertionResult saidOnStandardError(const SandboxResult& result, const std::string& line)
{
    if (!contains("\n" + result.err, "\n" + line + "\n"))
        return testing::AssertionFailure() << "not on standard error: \"" << line << "\"\n" << result.err;
    if (contains(result.out, line))
        return testing::AssertionFailure() << "on standard output: \"" << line << "\"\n" << result.out;
    return testing::AssertionSuccess();
}

/// The copy commands a run printed, in order: "cp <source> <hidden temporary beside target> -f".
std::vector<std::string> printedCopies(const std::string& out)
{
    static const std::regex copy("^cp .* -f$");
    std::vector<std::string> commands;
    for (const std::string& line : splitLines(out))
        if (std::regex_match(line, copy))
            commands.push_back(line);
    return commands;
}

class TrelliskTest : public ::testing::Test
{
protected:
    TrelliskTest()
    {
        m_sandbox.makeFolder(CONFIG);
        m_sandbox.makeFolder(LOG_DIR);
        m_sandbox.writeFile(DATABASE, content("database"));
    }

    SandboxResult run(const std::string& type)
    {
        const SandboxResult result = m_sandbox.run(KW_PROGRAM_TRELLISK, {type, "FilePath"});
        EXPECT_FALSE(result.timedOut) << type;
        EXPECT_EQ(0, result.status) << result.out << result.err;
        return result;
    }

    void write(const std::string& path, const std::string& text) { m_sandbox.writeFile(path, text); }
    std::string read(const std::string& path) const { return m_sandbox.readFile(path); }
    bool has(const std::string& path) const { return m_sandbox.exists(path); }
    void remove(const std::string& path) const { std::filesystem::remove(m_sandbox.hostPath(path)); }
    std::string md5sum(const std::string& path) const { return md5sumOf(m_sandbox.hostPath(path)); }

    /// The attributes of each record node, in order; fails the test when the record file is no configuration document.
    std::vector<Attributes> records() const
    {
        TiXmlDocument document;
        std::vector<Attributes> nodes;
        const std::string text = read(RECORD);
        EXPECT_TRUE(document.Parse(text.c_str())) << text;
        const TiXmlElement* root = document.RootElement();
        EXPECT_TRUE(root != nullptr && root->ValueStr() == "Configure" &&
                    root->Attribute("name") == std::string("HardwareConfig"))
            << text;
        for (const TiXmlElement* node = root != nullptr ? root->FirstChildElement() : nullptr; node != nullptr;
             node = node->NextSiblingElement()) {
            Attributes attributes;
            for (const TiXmlAttribute* a = node->FirstAttribute(); a != nullptr; a = a->Next())
                attributes.emplace_back(a->Name(), a->Value());
            nodes.push_back(attributes);
        }
        return nodes;
    }

    /// The recorded paths in order, each checked to be an "MD5Info" node with path and MD5 in that order.
    std::vector<std::string> recordedPaths() const
    {
        std::vector<std::string> paths;
        for (const Attributes& node : records()) {
            EXPECT_EQ(3u, node.size());
            if (node.size() != 3)
                continue;
            EXPECT_EQ(std::make_pair(std::string("name"), std::string("MD5Info")), node[0]);
            EXPECT_EQ("path", node[1].first);
            EXPECT_EQ("MD5", node[2].first);
            paths.push_back(node[1].second);
        }
        return paths;
    }

    std::string recordedDigest(const std::string& path) const
    {
        for (const Attributes& node : records())
            if (node.size() == 3 && node[1].second == path)
                return node[2].second;
        return "";
    }

    /// Every recorded file's digest agrees with md5sum.
    void expectRecordsAgreeWithMd5sum() const
    {
        for (const std::string& path : recordedPaths())
            EXPECT_EQ(md5sum(path), recordedDigest(path)) << path;
    }

    /// Hidden names a folder holds: temporary files left behind.
    std::vector<std::string> hiddenNames(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_sandbox.hostPath(folder)))
            if (entry.path().filename().string()[0] == '.')
                names.push_back(entry.path().filename());
        return names;
    }

    /// a.ini and b.ini with backups that hold their content, and a record of them.
    void recordTwoFilesWithBackups()
    {
        for (const std::string name : {"a.ini", "b.ini"}) {
            write(config(name), content(name));
            write(config(name + ".bak"), content(name));
        }
        run("1");
    }

    Sandbox m_sandbox;
    CommandService m_service{m_sandbox};
};

TEST_F(TrelliskTest, WrongCommandLinesAreRefusedAfterTheBanner)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "exe type FilePath\n"},
        {{"1"}, "exe type FilePath\n"},
        {{"1", "p", "x", "y"}, "exe type FilePath\n"},
        {{"6", "p"}, "the Num is error \n"},
        {{"0", "p"}, "the Num is error \n"},
        {{"12", "p", "x"}, "the Num is error \n"},
        {{"", "p"}, "the Num is error \n"},
    };
    for (const auto& [args, message] : cases) {
        const SandboxResult result = m_sandbox.run(KW_PROGRAM_TRELLISK, args);
        EXPECT_EQ(255, result.status) << result.err;
        EXPECT_EQ(BANNER + message, result.out);
    }
    EXPECT_TRUE(m_service.commands().empty());
}

// The protected set: no backups, not the two state files, no hidden names or
// folders; the database file last. Command 1 copies nothing.
TEST_F(TrelliskTest, Command1RecordsTheProtectedSetWithTheDatabaseLast)
{
    for (const std::string name : {"a.ini", "a.ini.bak", "DeviceState.ini", "PlatSystemConfigFile.ini", "x.bak.old",
                                   ".hidden", "DeviceState.ini.txt"})
        write(config(name), content(name));
    m_sandbox.makeFolder(config("folder.ini"));

    const SandboxResult result = run("1");
    EXPECT_EQ(BANNER + "creatAllMD5\n", result.out);
    std::vector<std::string> paths = recordedPaths();
    ASSERT_EQ(3u, paths.size());
    EXPECT_EQ(DATABASE, paths.back());
    std::sort(paths.begin(), paths.end() - 1);
    EXPECT_EQ((std::vector<std::string>{config("DeviceState.ini.txt"), config("a.ini"), DATABASE}), paths);
    expectRecordsAgreeWithMd5sum();
    EXPECT_EQ(0u, read(RECORD).rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n", 0));
    EXPECT_TRUE(m_service.commands().empty());
}

TEST_F(TrelliskTest, Command1WithoutTheDatabaseLeavesTheRecordFile)
{
    write(config("a.ini"), content("a"));
    write(RECORD, "earlier record");
    remove(DATABASE);
    const SandboxResult result = run("1");
    EXPECT_EQ(BANNER + "creatAllMD5\n  " + DATABASE + " getFileMD5Code error! \n", result.out);
    EXPECT_EQ("earlier record", read(RECORD));
}

TEST_F(TrelliskTest, Command3WithoutRecordFileBuildsItAndMakesNoBackup)
{
    write(config("a.ini"), content("a"));
    const SandboxResult result = run("3");
    EXPECT_EQ(BANNER + "checkConfigFileAndMD5\nopen " + RECORD + " error!\n", result.out);
    EXPECT_EQ((std::vector<std::string>{config("a.ini"), DATABASE}), recordedPaths());
    expectRecordsAgreeWithMd5sum();
    EXPECT_TRUE(m_service.commands().empty());
    EXPECT_FALSE(has(config("a.ini.bak")));
}

// A changed file and a new one are re-recorded and backed up; the others stay.
TEST_F(TrelliskTest, Command3RecordsAndBacksUpChangedAndNewFiles)
{
    recordTwoFilesWithBackups();
    const std::string recordedB = recordedDigest(config("b.ini"));
    write(config("a.ini"), content("a changed"));
    write(config("c.ini"), content("c"));

    const SandboxResult result = run("3");
    EXPECT_TRUE(contains(result.out, "\nneet to updateFileMD5 = " + config("a.ini") + "\n")) << result.out;
    EXPECT_TRUE(contains(result.out, "\nnot Exist ,neet to updateFileMD5 = " + config("c.ini") + "\n")) << result.out;
    EXPECT_FALSE(contains(result.out, "b.ini")) << result.out;
    EXPECT_EQ(2u, printedCopies(result.out).size()) << result.out;
    EXPECT_EQ(printedCopies(result.out), m_service.commands());

    EXPECT_EQ(content("a changed"), read(config("a.ini.bak")));
    EXPECT_EQ(content("c"), read(config("c.ini.bak")));
    EXPECT_EQ(config("c.ini"), recordedPaths().back());
    EXPECT_EQ(recordedB, recordedDigest(config("b.ini")));
    expectRecordsAgreeWithMd5sum();
    EXPECT_TRUE(hiddenNames(CONFIG).empty());
}

// A changed file and a removed one are restored from backups that hold the
// recorded content; each restore is printed and logged; the record stays;
// a second run finds nothing to do.
TEST_F(TrelliskTest, Command2RestoresFromMatchingBackupsAndLogsEachRestore)
{
    recordTwoFilesWithBackups();
    const std::string record = read(RECORD);
    write(config("a.ini"), content("a changed"));
    remove(config("b.ini"));

    const time_t before = time(nullptr);
    const SandboxResult result = run("2");
    const time_t after = logClockNow();
    EXPECT_EQ(content("a.ini"), read(config("a.ini")));
    EXPECT_EQ(content("b.ini"), read(config("b.ini")));
    EXPECT_EQ(record, read(RECORD));
    EXPECT_TRUE(hiddenNames(CONFIG).empty());

    const std::vector<std::string> copies = printedCopies(result.out);
    ASSERT_EQ(2u, copies.size()) << result.out;
    EXPECT_EQ(copies, m_service.commands());
    std::map<std::string, std::string> logged; // command -> its log line
    for (const std::string& line : splitLines(read(LOG)))
        for (const std::string& command : copies)
            if (contains(line, command))
                logged[command] = line;
    for (const std::string& command : copies) {
        const bool unreadable = contains(command, "b.ini.bak");
        EXPECT_EQ(0u, command.rfind("cp " + config(unreadable ? "b.ini.bak" : "a.ini.bak") + " ", 0)) << command;
        const std::string text = unreadable ? "get MD5 error, " + command + ",in MD5Checker,line 116"
                                            : command + ",in MD5Checker,line 127";
        EXPECT_TRUE(isLogLine(logged[command], MODULE, text, before, after));
    }
    EXPECT_EQ(2u, splitLines(read(LOG)).size());

    const SandboxResult again = run("2");
    EXPECT_EQ(BANNER + "checkAllMD5\n", again.out);
    EXPECT_EQ(2u, m_service.commands().size());
}

TEST_F(TrelliskTest, Command2WithoutRecordFileLogsAndRestoresNothing)
{
    const time_t before = time(nullptr);
    const SandboxResult result = run("2");
    EXPECT_EQ(BANNER + "checkAllMD5\nopen " + RECORD + " error! \n", result.out);
    const std::vector<std::string> lines = splitLines(read(LOG));
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(isLogLine(lines[0], MODULE, "CheckAllMD5 open " + RECORD + " error,not restore.", before, logClockNow()));
    EXPECT_EQ(",in MD5Checker,line 91", lines[1]);
}

// A backup that does not hold the recorded content (stale, or cut short) is
// never copied over the file: the mismatch is printed and logged.
TEST_F(TrelliskTest, Command2NeverRestoresFromABackupThatDoesNotMatchTheRecord)
{
    recordTwoFilesWithBackups();
    write(config("a.ini.bak"), content("a stale"));
    write(config("b.ini.bak"), content("b.ini").substr(0, 10));
    write(config("a.ini"), content("a changed"));
    write(config("b.ini"), content("b changed"));

    const SandboxResult result = run("2");
    EXPECT_EQ(content("a changed"), read(config("a.ini")));
    EXPECT_EQ(content("b changed"), read(config("b.ini")));
    EXPECT_TRUE(m_service.commands().empty());
    EXPECT_EQ(BANNER + "checkAllMD5\n", result.out);
    for (const std::string name : {"a.ini", "b.ini"}) {
        const std::string message =
            "  " + config(name + ".bak") + " does not hold the recorded content, " + config(name) + " not restored ";
        EXPECT_TRUE(saidOnStandardError(result, message));
        EXPECT_TRUE(contains(read(LOG), "] " + message + ",in MD5Checker,line 131\n")) << read(LOG);
    }
}

// A record file is outside input: a record naming a path outside the
// protected set restores nothing there, even with a matching backup.
TEST_F(TrelliskTest, Command2RestoresOnlyPathsOfTheProtectedForm)
{
    write(LOG_DIR + "/victim", "precious");
    write(config("victim.bak"), "planted");
    write(config("victim"), "planted");
    const std::string planted = md5sum(config("victim"));
    remove(config("victim"));
    const std::vector<std::string> paths = {CONFIG + "/../../log/victim", LOG_DIR + "/victim"};
    std::string record = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
                         "<Configure name=\"HardwareConfig\">\n";
    for (const std::string& path : paths)
        record += "\t<Configure name=\"MD5Info\" path=\"" + path + "\" MD5=\"" + planted + "\" />\n";
    write(RECORD, record + "</Configure>\n");

    const SandboxResult result = run("2");
    EXPECT_EQ("precious", read(LOG_DIR + "/victim"));
    EXPECT_TRUE(m_service.commands().empty());
    EXPECT_EQ(BANNER + "checkAllMD5\n", result.out);
    for (const std::string& path : paths)
        EXPECT_TRUE(saidOnStandardError(result, "  " + path + " is not a protected file, not restored "));
}

// Names with blanks, quotes and shell syntax are backed up and restored
// exactly, and nothing in them runs.
TEST_F(TrelliskTest, NamesWithShellCharactersAreCopiedExactlyAndRunNothing)
{
    const std::vector<std::string> names = {"my file.ini", "it's \"quoted\".ini", ";touch x", "b;cd mnt;touch x",
                                            "$(cd mnt;touch y)"};
    for (const std::string& name : names)
        write(config(name), content(name));
    run("1");
    const SandboxResult backup = run("4");
    for (const std::string& name : names) {
        EXPECT_EQ(content(name), read(config(name + ".bak"))) << name;
        EXPECT_EQ(md5sum(config(name)), recordedDigest(config(name))) << name;
    }
    EXPECT_EQ(names.size() + 1, m_service.commands().size()) << backup.out;

    write(config(";touch x"), "changed");
    run("2");
    EXPECT_EQ(content(";touch x"), read(config(";touch x")));
    // The command service runs in the sandbox's own "/", which the test
    // cannot see: a smuggled command shows only where it went into /mnt.
    EXPECT_FALSE(has("/mnt/x"));
    EXPECT_FALSE(has("/mnt/y"));
    EXPECT_TRUE(hiddenNames(CONFIG).empty());
}

// Command 4: a backup that cannot be read ends the command with its error
// and records nothing; a file without a backup is backed up and re-recorded.
TEST_F(TrelliskTest, Command4BacksUpFilesWithoutBackupAndStopsAtAnUnreadableOne)
{
    write(config("a.ini"), content("a"));
    write(config("b.ini"), content("b"));
    run("1");
    const std::string record = read(RECORD);
    ASSERT_EQ(0, m_sandbox.runShell("mkfifo " + config("b.ini.bak")).status);

    const SandboxResult stopped = run("4");
    EXPECT_TRUE(contains(stopped.out, "\n  " + config("b.ini.bak") + " getFileMD5Code error! \n")) << stopped.out;
    EXPECT_TRUE(m_service.commands().empty());
    EXPECT_EQ(record, read(RECORD));

    remove(config("b.ini.bak"));
    write(config("a.ini"), content("a changed"));
    run("4");
    EXPECT_EQ(content("a changed"), read(config("a.ini.bak")));
    EXPECT_EQ(content("b"), read(config("b.ini.bak")));
    EXPECT_EQ(content("database"), read(DATABASE_BACKUP));
    expectRecordsAgreeWithMd5sum();
}

// Command 5 backs every file up (the database's backup in the configuration
// directory) and rebuilds the record, dropping files that are gone.
TEST_F(TrelliskTest, Command5BacksUpEverythingAndDropsRemovedFiles)
{
    write(config("a.ini"), content("a"));
    write(config("b.ini"), content("b"));
    run("1");
    remove(config("b.ini"));
    write(config("a.ini"), content("a changed"));

    run("5");
    EXPECT_EQ(content("a changed"), read(config("a.ini.bak")));
    EXPECT_EQ(content("database"), read(DATABASE_BACKUP));
    EXPECT_FALSE(has(config("b.ini.bak")));
    EXPECT_EQ((std::vector<std::string>{config("a.ini"), DATABASE}), recordedPaths());
    expectRecordsAgreeWithMd5sum();
}

// Command 5 makes no backup from a record file without records (it then
// only records), and with the database gone it backs the configuration
// files up but leaves the record file as it was.
TEST_F(TrelliskTest, Command5WithoutRecordsOrWithoutTheDatabase)
{
    write(config("a.ini"), content("a"));
    write(RECORD, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n<Configure name=\"HardwareConfig\" />\n");
    const SandboxResult first = run("5");
    EXPECT_TRUE(contains(first.out, "\ngetAllConfigNodeList error! \n")) << first.out;
    EXPECT_TRUE(m_service.commands().empty());
    EXPECT_EQ((std::vector<std::string>{config("a.ini"), DATABASE}), recordedPaths());

    const std::string record = read(RECORD);
    write(config("a.ini"), content("a changed"));
    remove(DATABASE);
    const SandboxResult second = run("5");
    EXPECT_EQ(content("a changed"), read(config("a.ini.bak")));
    EXPECT_EQ(1u, printedCopies(second.out).size()) << second.out;
    const std::vector<std::string> lines = splitLines(second.out);
    // Once where the update stops, once where the rebuild of the record stops.
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "  " + DATABASE + " getFileMD5Code error! ")) << second.out;
    EXPECT_EQ(record, read(RECORD));
}

// The configuration directory is full during a backup: the old backup and
// the old record stay, so the file can still be restored to them.
TEST_F(TrelliskTest, FullFileSystemDuringABackupLosesNothing)
{
    m_sandbox.mountFileSystem(CONFIG, 256 * 1024);
    write(config("a.ini"), content("a", 40000));
    write(config("a.ini.bak"), content("a", 40000));
    run("1");
    const std::string record = read(RECORD);
    write(config("a.ini"), content("a changed", 40000));
    m_sandbox.fillFileSystem(config(".filler"));

    const SandboxResult result = run("3");
    EXPECT_TRUE(saidOnStandardError(result, "  " + config("a.ini") + " backup failed, record not updated "));
    EXPECT_EQ(content("a", 40000), read(config("a.ini.bak")));
    EXPECT_EQ(record, read(RECORD));
    EXPECT_EQ((std::vector<std::string>{".filler"}), hiddenNames(CONFIG));
}

// The log directory is full when the record file is written: the earlier
// record file stays whole.
TEST_F(TrelliskTest, FullFileSystemDuringTheRecordWriteLosesNothing)
{
    m_sandbox.mountFileSystem(LOG_DIR, 256 * 1024);
    write(DATABASE, content("database", 40000));
    write(config("a.ini"), content("a"));
    run("1");
    const std::string record = read(RECORD);
    write(config("a.ini"), content("a changed"));
    write(config("new.ini"), content("new"));
    m_sandbox.fillFileSystem(LOG_DIR + "/.filler");

    for (const std::string type : {"3", "1"}) {
        const SandboxResult result = run(type);
        EXPECT_TRUE(contains(result.out, "close " + RECORD + " error! \n")) << result.out;
        EXPECT_EQ(record, read(RECORD)) << type;
    }
    EXPECT_EQ((std::vector<std::string>{".filler"}), hiddenNames(LOG_DIR));
}

// The log directory is full when the database is restored: a copy that
// cannot be made whole leaves the database as it was.
TEST_F(TrelliskTest, FullFileSystemDuringARestoreLeavesTheDatabase)
{
    m_sandbox.mountFileSystem(LOG_DIR, 256 * 1024);
    write(DATABASE, content("database", 60000));
    write(DATABASE_BACKUP, content("database", 60000));
    run("1");
    write(DATABASE, content("database changed", 3000));
    m_sandbox.fillFileSystem(LOG_DIR + "/.filler");

    const SandboxResult result = run("2");
    EXPECT_EQ(content("database changed", 3000), read(DATABASE));
    EXPECT_TRUE(saidOnStandardError(result, "  " + DATABASE + " restore failed, left as it was "));
    EXPECT_EQ((std::vector<std::string>{".filler"}), hiddenNames(LOG_DIR));
}
// Names that the record cannot hold (not UTF-8 as strict readers take it:
// Latin-1, GB2312, a five-byte form, a value above U+10FFFF; characters XML
// does not allow: ESC, U+FFFF) are left out, printed and logged once by
// every command that lists the directory (command 3 also when it builds the
// record); every other file stays protected through commands 3, 1, 5, 3, 4
// and 2.
TEST_F(TrelliskTest, NamesTheRecordCannotHoldAreLeftOutAndTheOthersStayProtected)
{
    const std::vector<std::string> strays = {config("caf\xE9.ini"),
                                             config("\xD6\xD0.ini"),
                                             config("b\xF8\x88\x80\x80\x80.ini"),
                                             config("c\xF4\x90\x80\x80.ini"),
                                             config("e\x1B.ini"),
                                             config("v\xEF\xBF\xBF.ini")};
    for (const std::string& stray : strays)
        write(stray, content(stray));
    write(config("a.ini"), content("a"));
    const auto expectLeftOut = [&](const std::string& type) {
        SCOPED_TRACE("command " + type);
        const size_t loggedBefore = has(LOG) ? splitLines(read(LOG)).size() : 0;
        const SandboxResult result = run(type);
        EXPECT_FALSE(contains(result.out, "close " + RECORD)) << result.out;
        const std::vector<std::string> lines = splitLines(result.err);
        for (const std::string& stray : strays) {
            const std::string message = "  " + stray + " cannot be held by the record, not protected ";
            EXPECT_EQ(1, std::count(lines.begin(), lines.end(), message)) << result.err;
            EXPECT_FALSE(contains(result.out, message)) << result.out;
            EXPECT_TRUE(contains(read(LOG), "] " + message + ",in MD5Checker,line 135\n")) << read(LOG);
        }
        EXPECT_EQ(loggedBefore + strays.size(), splitLines(read(LOG)).size()) << read(LOG);
        EXPECT_EQ((std::vector<std::string>{config("a.ini"), DATABASE}), recordedPaths());
    };

    ASSERT_FALSE(has(RECORD));
    expectLeftOut("3");
    expectLeftOut("1");
    expectLeftOut("5");
    EXPECT_EQ(content("a"), read(config("a.ini.bak")));
    write(config("a.ini"), content("a accepted by 3"));
    expectLeftOut("3");
    EXPECT_EQ(content("a accepted by 3"), read(config("a.ini.bak")));
    // Command 4: a.ini differs from its backup, the strays have none.
    write(config("a.ini"), content("a accepted"));
    expectLeftOut("4");
    EXPECT_EQ(content("a accepted"), read(config("a.ini.bak")));
    expectRecordsAgreeWithMd5sum();

    write(config("a.ini"), content("a damaged"));
    run("2");
    EXPECT_EQ(content("a accepted"), read(config("a.ini")));
    for (const std::string& stray : strays)
        EXPECT_FALSE(has(stray + ".bak")) << stray;
}

// A name of 252 to 255 bytes is as long as a name may be, but its backup's
// name (".bak" added) is longer: it is left out, printed and logged, as
// the other names that cannot be protected are, instead of being recorded
// without ever getting a backup.
TEST_F(TrelliskTest, NamesWhoseBackupCannotExistAreLeftOut)
{
    std::vector<std::string> tooLong;
    for (size_t length : {252u, 255u}) {
        tooLong.push_back(config(std::string(length - 4, 'n') + ".ini"));
        write(tooLong.back(), content(tooLong.back()));
    }
    write(config("a.ini"), content("a"));
    for (const std::string type : {"1", "5", "3"}) {
        SCOPED_TRACE("command " + type);
        const SandboxResult result = run(type);
        for (const std::string& path : tooLong) {
            const std::string message = "  " + path + " backup name too long, not protected ";
            EXPECT_TRUE(saidOnStandardError(result, message));
            EXPECT_TRUE(contains(read(LOG), "] " + message + ",in MD5Checker,line 135\n")) << read(LOG);
        }
        EXPECT_FALSE(contains(result.out + result.err, "backup failed")) << result.err;
        EXPECT_EQ((std::vector<std::string>{config("a.ini"), DATABASE}), recordedPaths());
    }
    EXPECT_EQ(content("a"), read(config("a.ini.bak")));
    EXPECT_TRUE(hiddenNames(CONFIG).empty());
}

// The limit is the one the folder's file system reports (JFFS2 reports 254
// bytes), but never above 255 bytes: vfat reports 1530, for 255 characters
// of up to six bytes, and takes no name of more than 255 bytes.
struct NameLimit
{
    long reported;
    size_t longestKept; // the longest name whose backup's name fits
};

void PrintTo(const NameLimit& limit, std::ostream* out)
{
    *out << limit.reported << " bytes reported";
}

class TrelliskNameLimitTest : public TrelliskTest, public ::testing::WithParamInterface<NameLimit>
{
};

TEST_P(TrelliskNameLimitTest, BackupNamesFitTheReportedLimitUpTo255Bytes)
{
    const NameLimit limit = GetParam();
    m_sandbox.setEnv("KW_PLATFORM_NAME_MAX", std::to_string(limit.reported) + ":" + CONFIG);
    const std::string kept = config(std::string(limit.longestKept - 4, 'k') + ".ini");
    const std::string leftOut = config(std::string(limit.longestKept + 1 - 4, 'l') + ".ini");
    write(kept, content("kept"));
    write(leftOut, content("left out"));
    for (const std::string type : {"1", "5"}) {
        SCOPED_TRACE("command " + type);
        const SandboxResult result = run(type);
        EXPECT_TRUE(saidOnStandardError(result, "  " + leftOut + " backup name too long, not protected "));
        EXPECT_FALSE(contains(result.out + result.err, kept + " backup name too long")) << result.err;
        EXPECT_FALSE(contains(result.out + result.err, "backup failed")) << result.err;
        EXPECT_EQ((std::vector<std::string>{kept, DATABASE}), recordedPaths());
    }
    EXPECT_EQ(content("kept"), read(kept + ".bak"));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, TrelliskNameLimitTest,
                         ::testing::Values(NameLimit{254, 250}, NameLimit{1530, 251}),
                         [](const ::testing::TestParamInfo<NameLimit>& limit) {
                             return "Reported" + std::to_string(limit.param.reported);
                         });

// Names up to the longest the file systems take are backed up and
// restored; 96 characters were the most that the first command buffer held.
TEST_F(TrelliskTest, LongNamesAreBackedUpAndRestored)
{
    std::vector<std::string> paths;
    for (size_t length : {91u, 92u, 96u, 97u, 251u}) {
        paths.push_back(config(std::string(length - 4, 'n') + ".ini"));
        write(paths.back(), content("first " + std::to_string(length)));
    }
    run("1");
    for (const std::string& path : paths)
        write(path, content("accepted " + path));
    const SandboxResult accepted = run("3");
    for (const std::string& path : paths) {
        EXPECT_TRUE(contains(accepted.out, "\nneet to updateFileMD5 = " + path + "\n")) << accepted.out;
        EXPECT_EQ(content("accepted " + path), read(path + ".bak")) << path;
    }
    EXPECT_FALSE(contains(accepted.out + accepted.err, "too long")) << accepted.err;
    expectRecordsAgreeWithMd5sum();
    for (const std::string& path : paths)
        write(path, "damaged");
    run("2");
    for (const std::string& path : paths)
        EXPECT_EQ(content("accepted " + path), read(path)) << path;
    EXPECT_TRUE(hiddenNames(CONFIG).empty());
}

// A name whose quoting makes its copy commands longer than the command
// service takes cannot be backed up: it is left out, printed and logged.
TEST_F(TrelliskTest, ANameThatCannotBeCopiedIsLeftOut)
{
    const std::string quotes = config(std::string(120, '\''));
    write(quotes, content("quotes"));
    write(config("a.ini"), content("a"));
    const SandboxResult result = run("1");
    const std::string message = "  " + quotes + " copy command too long, not protected ";
    EXPECT_TRUE(saidOnStandardError(result, message));
    EXPECT_TRUE(contains(read(LOG), "] " + message + ",in MD5Checker,line 135\n")) << read(LOG);
    EXPECT_EQ((std::vector<std::string>{config("a.ini"), DATABASE}), recordedPaths());
}

// A copy that the command service reports done but whose bytes are not
// the ones digested (the file changed in between) replaces nothing: the
// backup and the record stay, the restore leaves the file, no hidden file stays.
TEST_F(TrelliskTest, ACopyWhoseBytesDifferReplacesNothing)
{
    recordTwoFilesWithBackups();
    const std::string record = read(RECORD);
    m_service.beforeEachRun([this](const std::string& command) {
        write(contains(command, "a.ini.bak ") ? config("a.ini.bak") : config("a.ini"), "changed meanwhile");
    });

    write(config("a.ini"), content("a accepted"));
    const SandboxResult backup = run("3");
    EXPECT_TRUE(saidOnStandardError(backup, "  " + config("a.ini") + " backup failed, record not updated "));
    EXPECT_EQ(content("a.ini"), read(config("a.ini.bak")));
    EXPECT_EQ(record, read(RECORD));
    EXPECT_TRUE(hiddenNames(CONFIG).empty());

    write(config("a.ini"), content("a damaged"));
    write(config("a.ini.bak"), content("a.ini"));
    const SandboxResult restore = run("2");
    EXPECT_TRUE(saidOnStandardError(restore, "  " + config("a.ini") + " restore failed, left as it was "));
    EXPECT_EQ(content("a damaged"), read(config("a.ini")));
    EXPECT_TRUE(hiddenNames(CONFIG).empty());
    EXPECT_EQ(2u, m_service.commands().size());
}

// Command 4 does every file whose backup differs, not only the first.
TEST_F(TrelliskTest, Command4UpdatesEveryFileWhoseBackupDiffers)
{
    const std::vector<std::string> names = {"a.ini", "b.ini", "c.ini"};
    for (const std::string& name : names) {
        write(config(name), content(name));
        write(config(name + ".bak"), content("other " + name));
    }
    write(DATABASE_BACKUP, content("database"));
    run("1");
    const SandboxResult result = run("4");
    for (const std::string& name : names)
        EXPECT_EQ(content(name), read(config(name + ".bak"))) << name << result.out;
    EXPECT_EQ(3u, m_service.commands().size());
    expectRecordsAgreeWithMd5sum();
}
} // namespace
