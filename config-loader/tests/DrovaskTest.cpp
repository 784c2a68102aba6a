// Drovask run as built, in a sandbox: the machine information at its fixed
// path, a configuration set with its configRelation.xml, and copies made by
// the real /bin/sh and cp through libc's system.
#include <gtest/gtest.h>

#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "FileLockWaits.h"
#include "LogLines.h"
#include "MachineInfoFile.h"
#include "RelationXml.h"
#include "Sandbox.h"
#include "io/io_util.h"

namespace
{
// Where the sandbox holds the configuration set; run passes it as Drovask's one argument.
const std::string SET = "/mnt/mtd/update/config/";
// The folder the relation items copy into; it is created empty for each test.
const std::string TARGET = "/mnt/mtd/code/";
// The text Drovask prints for a wrong argument count, spelt as the program prints it.
const std::string USAGE = "Useage: Drovask [srcDirPath]\n";
// Printed last, and only when every copy succeeded.
const std::string COMPLETE = "FileCopy Complete\n";

// Exit statuses as the shell sees them.
constexpr int STATUS_USAGE = 255;
// Each failing stage has its own status, so a test can tell a missing model or code in the
// relation file (STATUS_BAD_RELATION) from unreadable machine information.
constexpr int STATUS_NO_MACHINE_INFO = 254;
constexpr int STATUS_BAD_RELATION = 253;
constexpr int STATUS_COPY_FAILED = 252;

/// Every byte value, then a name, so that each file is told apart.
std::string binaryContent(const std::string& name)
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes + name + "\r\n";
}

// The command line Drovask prints for paths that need no quoting.
std::string commandLine(const std::string& src, const std::string& dst)
{
    return "cp " + src + " " + dst + "\n";
}

class DrovaskTest : public ::testing::Test
{
protected:
    // Machine information says model "HM-21", code "1234", matching the relation files most tests
    // write.
    DrovaskTest()
    {
        m_sandbox.writeFile(MACHINE_INFO, machineInfoText("HM-21", "1234"));
        m_sandbox.makeFolder(TARGET);
        // Drovask talks to no driver; its shell and cp are host programs.
        m_sandbox.setPlatformLayer(false);
    }

    SandboxResult run(const std::vector<std::string>& args) const { return m_sandbox.run(KW_PROGRAM_DROVASK, args); }
    // One argument, the set path with its trailing slash.
    SandboxResult run() const { return run({SET}); }

    void writeRelation(const std::vector<std::string>& models)
    {
        m_sandbox.writeFile(SET + "configRelation.xml", relationFile(models));
    }

    /// Writes a source file of the set with its own content; returns the content.
    std::string writeSource(const std::string& name)
    {
        const std::string content = binaryContent(name);
        m_sandbox.writeFile(SET + name, content);
        return content;
    }

    // The "<missing>" marker turns an absent file into a readable mismatch instead of a read
    // error.
    std::string contentOf(const std::string& path) const
    {
        return m_sandbox.exists(path) ? m_sandbox.readFile(path) : "<missing>";
    }

    Sandbox m_sandbox;
};
} // namespace

// Both no argument and two arguments give status 255 and the usage text on standard output.
TEST_F(DrovaskTest, AWrongArgumentCountGivesTheUsage)
{
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{SET, SET}}) {
        SCOPED_TRACE(args.size());
        const SandboxResult result = run(args);
        EXPECT_EQ(STATUS_USAGE, result.status);
        EXPECT_EQ(USAGE, result.out);
    }
}

TEST_F(DrovaskTest, UnreadableMachineInformationStopsTheRun)
{
    writeRelation({relationNode("HM-21", {relationNode("Common", {relationItem("a.ini", TARGET + "a.ini")})})});
    writeSource("a.ini");
    // Removes the HardwareCode line. The erased length assumes machineInfoText writes it as
    // "HardwareCode=1234\n".
    std::string withoutCode = machineInfoText("HM-21", "1234");
    withoutCode.erase(withoutCode.find("HardwareCode="), std::string("HardwareCode=1234\n").size());
    // A file without the hardware code, then no file at all.
    for (const std::string& content : {withoutCode, std::string()}) {
        // The second pass deletes the file outright, so the order of the two contents matters.
        SCOPED_TRACE(content.empty() ? "no file" : "no HardwareCode");
        if (content.empty())
            ASSERT_EQ(0, unlink(m_sandbox.hostPath(MACHINE_INFO).c_str()));
        else
            m_sandbox.writeFile(MACHINE_INFO, content);
        const SandboxResult result = run();
        // Either way Drovask stops before the relation file: nothing reaches TARGET.
        EXPECT_EQ(STATUS_NO_MACHINE_INFO, result.status);
        EXPECT_EQ("machineinfo.ini read failed\n", result.out);
        EXPECT_FALSE(m_sandbox.exists(TARGET + "a.ini"));
    }
}

TEST_F(DrovaskTest, CopiesTheCommonFilesThenThoseOfTheCodeByteForByteInOrder)
{
    // "HM-20" comes first with its own Common; only the model named in the machine information is
    // used, so wrong.ini must not appear. Under "HM-21", "99-1234-00" is the first node holding
    // "1234", so sensor.ini and second.ini are copied and other.ini is not.
    writeRelation({
        relationNode("HM-20", {relationNode("Common", {relationItem("wrong.ini", TARGET + "wrong.ini")})}),
        relationNode("HM-21",
                     {
                         relationNode("Common", {relationItem("common/net.ini", TARGET + "net.ini"),
                                                 relationItem("common/first.ini", TARGET + "same.ini")}),
                         relationNode("99-1234-00", {relationItem("code/sensor.ini", TARGET + "sensor.ini"),
                                                     relationItem("code/second.ini", TARGET + "same.ini")}),
                         relationNode("1234", {relationItem("code/other.ini", TARGET + "other.ini")}),
                     }),
    });
    const std::string net = writeSource("common/net.ini");
    writeSource("common/first.ini");
    const std::string sensor = writeSource("code/sensor.ini");
    const std::string second = writeSource("code/second.ini");
    writeSource("code/other.ini");
    writeSource("wrong.ini");

    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    // Order is Common's items in file order, then the code node's, then "FileCopy Complete".
    EXPECT_EQ(commandLine(SET + "common/net.ini", TARGET + "net.ini") +
                  commandLine(SET + "common/first.ini", TARGET + "same.ini") +
                  commandLine(SET + "code/sensor.ini", TARGET + "sensor.ini") +
                  commandLine(SET + "code/second.ini", TARGET + "same.ini") + COMPLETE,
              result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(net, contentOf(TARGET + "net.ini"));
    EXPECT_EQ(sensor, contentOf(TARGET + "sensor.ini"));
    // Both copies went to the same file: the later one is what stays.
    EXPECT_EQ(second, contentOf(TARGET + "same.ini"));
    EXPECT_FALSE(m_sandbox.exists(TARGET + "other.ini"));
    EXPECT_FALSE(m_sandbox.exists(TARGET + "wrong.ini"));
}

TEST_F(DrovaskTest, NamesWithBlanksQuotesAndShellCharactersAreCopiedAsNamed)
{
    // The set path itself holds a blank, so every source path below needs quoting.
    const std::string set = "/mnt/mtd/my set/";
    const std::string src = "it's a \"file\".ini";
    // Run from the target folder, where a command smuggled in would leave "ran".
    const std::string dst = TARGET + "$(touch ran);x `touch ran` y.ini";
    m_sandbox.writeFile(set + "configRelation.xml",
                        relationFile({relationNode("HM-21", {relationNode("Common", {relationItem(src, dst)}),
                                                             relationNode("1234", {relationItem("plain.ini", TARGET + "plain.ini")})})}));
    const std::string content = binaryContent(src);
    m_sandbox.writeFile(set + src, content);
    m_sandbox.writeFile(set + "plain.ini", "plain\n");

    // The working directory is TARGET, so an expanded command would leave TARGET/ran.
    const SandboxResult result = m_sandbox.run(KW_PROGRAM_DROVASK, {set}, TARGET);
    EXPECT_EQ(0, result.status) << result.err;
    // The source is quoted with its apostrophe written as '\''. plain.ini's source is quoted only
    // because of the blank in the set path, while its destination stays bare.
    EXPECT_EQ("cp '/mnt/mtd/my set/it'\\''s a \"file\".ini' '" + dst + "'\n" +
                  "cp '/mnt/mtd/my set/plain.ini' " + TARGET + "plain.ini\n" + COMPLETE,
              result.out);
    EXPECT_EQ(content, contentOf(dst));
    EXPECT_EQ("plain\n", contentOf(TARGET + "plain.ini"));
    EXPECT_FALSE(m_sandbox.exists(TARGET + "ran"));
}

TEST_F(DrovaskTest, FailedCopiesAreReportedTheOthersMadeAndTheRunFails)
{
    // missing.ini has no source file and b.ini's destination folder does not exist, so cp fails
    // for both. a.ini and c.ini still succeed around them.
    writeRelation({relationNode(
        "HM-21", {relationNode("Common", {relationItem("missing.ini", TARGET + "missing.ini"),
                                          relationItem("a.ini", TARGET + "a.ini")}),
                  relationNode("1234", {relationItem("b.ini", TARGET + "no/such/folder/b.ini"),
                                        relationItem("c.ini", TARGET + "c.ini")})})});
    const std::string a = writeSource("a.ini");
    writeSource("b.ini");
    const std::string c = writeSource("c.ini");

    const SandboxResult result = run();
    // One failure fails the whole run with 252, yet the copies after it are still made; "FileCopy
    // Complete" is not printed.
    EXPECT_EQ(STATUS_COPY_FAILED, result.status);
    const std::string missing = "cp " + SET + "missing.ini " + TARGET + "missing.ini";
    const std::string b = "cp " + SET + "b.ini " + TARGET + "no/such/folder/b.ini";
    // Standard output holds the command lines alone; each failure is said on
    // standard error, after cp's own complaint.
    EXPECT_EQ(missing + "\n" + commandLine(SET + "a.ini", TARGET + "a.ini") + b + "\n" +
                  commandLine(SET + "c.ini", TARGET + "c.ini"),
              result.out);
    // Checks order only: cp's own message naming the file, then Drovask's "FileCopy Fail:" line
    // with the full command, for each failure in turn.
    EXPECT_TRUE(writtenInOrder(result.err, {"missing.ini", "\nFileCopy Fail: " + missing + "\n", "b.ini",
                                            "\nFileCopy Fail: " + b + "\n"}));
    EXPECT_EQ(a, contentOf(TARGET + "a.ini"));
    EXPECT_EQ(c, contentOf(TARGET + "c.ini"));
}

TEST_F(DrovaskTest, ARelationFileWithoutWhatTheHardwareNeedsCopiesNothing)
{
    const std::string common = relationNode("Common", {relationItem("a.ini", TARGET + "a.ini")});
    // err defaults to empty, since only the unopenable file writes to standard error.
    const struct
    {
        std::string name;
        std::vector<std::string> models;
        std::string code;
        std::string setPath;
        std::string out;
        std::string err = "";
    } cases[] = {
        {"no trailing slash", {relationNode("HM-21", {common, relationNode("1234", {})})}, "1234",
         "/mnt/mtd/update/config",
         "TiXmlFOpen(/mnt/mtd/update/configconfigRelation.xml) is NULL\n"
         "Open configRelation.xml fail\n",
         "/mnt/mtd/update/configconfigRelation.xml did not open: it is missing or cannot be read\n"},
        {"model missing", {relationNode("HM-20", {common})}, "1234", SET, "HardwareModel:HM-21 not found\n"},
        {"code missing", {relationNode("HM-21", {common, relationNode("5678", {relationItem("a.ini", "/x")})})},
         "1234", SET, "HardwareCode:1234 not found\n"},
        {"empty code", {relationNode("HM-21", {common, relationNode("1234", {})})}, "", SET,
         "HardwareCode: not found\n"},
        {"Common behind an item", {relationNode("HM-21", {relationNode("1234", {}), relationItem("a.ini", "/x"), common})},
         "1234", SET, "Get CommonNode fail\n"},
        {"code node without items", {relationNode("HM-21", {common, relationNode("1234", {})})}, "1234", SET,
         "GetItemList fail\n"},
    };
    writeSource("a.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the machine information with its own code, so "empty code" gets an
        // empty HardwareCode.
        m_sandbox.writeFile(MACHINE_INFO, machineInfoText("HM-21", c.code));
        writeRelation(c.models);
        const SandboxResult result = run({c.setPath});
        EXPECT_EQ(STATUS_BAD_RELATION, result.status);
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
        EXPECT_FALSE(m_sandbox.exists(TARGET + "a.ini"));
    }
}

// The relation file is named with its tool's reason, which says what
// happened, on standard error: standard output holds Drovask's own messages
// alone.
TEST_F(DrovaskTest, ARelationFileThatDoesNotOpenIsNamedWithTheReason)
{
    // Every case expects status 253, and a.ini must stay uncopied.
    const std::string relation = SET + "configRelation.xml";
    const std::string openFail = "Open configRelation.xml fail\n";
    // A relation file whose one item's attributes are given, labelled gb2312.
    const auto withItem = [](const std::string& attributes) {
        // A valid relation whose one Common item carries the given attributes and copies to
        // TARGET/a.ini. Its "1234" node is empty.
        return "<?xml version=\"1.0\" encoding=\"gb2312\"?><Configure name=\"x\"><Configure name=\"HM-21\">"
               "<Configure name=\"Common\"><ConfigItem " + attributes + " dstPath=\"" + TARGET +
               "a.ini\"/></Configure><Configure name=\"1234\"/></Configure></Configure>";
    };
    // The library would read "common/-.ini" (the reference cut to its low
    // byte, the next attribute swallowed), and "a.ini" up to a NUL.
    const std::string misspelt = withItem("srcPath=\"common/&#x4E2D\" note=\"&#x4E2D;.ini\"");
    // If read up to the NUL, the source would be a.ini, which exists; refusing the file keeps
    // TARGET/a.ini absent.
    const std::string nul = withItem("srcPath=\"a.ini&#0;.bak\"");
    const struct
    {
        const char* what;
        const char* content; // null: no file
        std::string reason;
    } cases[] = {
        {"missing", nullptr, "it is missing or cannot be read"},
        {"empty", "", "it is empty"},
        {"white space alone", " \r\n\t\n", "it is empty"},
        {"text that is not XML", "this is not xml", "its text is not XML"},
        {"not well-formed", "<Configure name=\"x\"><broken", "it does not parse: Failed to read Element name"},
        {"root without name", "<Configure><Configure name=\"HM-21\"/></Configure>",
         "its root is not \"Configure\" with a \"name\""},
        // Values read as other than the file says.
        {"a reference the byte reading would cut",
         "<Configure name=\"x\"><Configure name=\"HM-21\" path=\"\xB5\xCF&#x4E2D;\"/></Configure>",
         "a character reference above 0x7F would be held as a byte it does not name"},
        {"a reference to a character the declared charset lacks",
         "<?xml version=\"1.0\" encoding=\"gb2312\"?><Configure name=\"x\"><Configure name=\"HM-21\" "
         "path=\"\xB5\xCF&#xC0;\"/></Configure>",
         "a character reference names a character that its declared charset does not have"},
        {"a reference without its ';'", misspelt.c_str(), "a character reference is not spelt as XML spells one"},
        {"a reference to 0", nul.c_str(), "a character reference names no character"},
    };
    // Both sources a misread item could name are present, so only the tool's refusal keeps the
    // copy from happening.
    writeSource("a.ini");
    writeSource("common/-.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's file; its result is ignored because the file may already be
        // gone.
        unlink(m_sandbox.hostPath(relation).c_str());
        if (c.content != nullptr)
            m_sandbox.writeFile(relation, c.content);
        const SandboxResult result = run();
        EXPECT_EQ(STATUS_BAD_RELATION, result.status);
        // The library's own line for a file it cannot open comes first.
        EXPECT_EQ((c.content == nullptr ? "TiXmlFOpen(" + relation + ") is NULL\n" : "") + openFail, result.out);
        EXPECT_EQ(relation + " did not open: " + c.reason + "\n", result.err);
        EXPECT_FALSE(m_sandbox.exists(TARGET + "a.ini"));
    }
}

TEST_F(DrovaskTest, ItemsWithoutAPathAreReportedAndTheOthersCopied)
{
    writeRelation({relationNode("HM-21", {relationNode("Common", {"<ConfigItem dstPath=\"/mnt/mtd/code/x\"/>",
                                                                  relationItem("a.ini", TARGET + "a.ini")}),
                                          relationNode("1234", {"<ConfigItem srcPath=\"b.ini\"/>"})})});
    const std::string a = writeSource("a.ini");
    writeSource("b.ini");
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("Load srcPath(1) Fail\nLoad dstPath(1) Fail\n" + commandLine(SET + "a.ini", TARGET + "a.ini") + COMPLETE,
              result.out);
    EXPECT_EQ(a, contentOf(TARGET + "a.ini"));
}

TEST_F(DrovaskTest, TheRelationFileIsReadUnderItsLock)
{
    // Drovask's own configuration tool loads under the file's shared lock:
    // while another process holds the write lock, the run waits.
    writeRelation({relationNode("HM-21", {relationNode("Common", {relationItem("a.ini", TARGET + "a.ini")}),
                                          relationNode("1234", {})})});
    const std::string complete =
        relationFile({relationNode("HM-21", {relationNode("Common", {relationItem("a.ini", TARGET + "a.ini")}),
                                             relationNode("1234", {relationItem("b.ini", TARGET + "b.ini")})})});
    const std::string a = writeSource("a.ini");
    const std::string b = writeSource("b.ini");
    const std::string relation = m_sandbox.hostPath(SET + "configRelation.xml");
    // Another process takes the relation file's write lock, then rewrites the file whole with the
    // complete version. If truncating or writing fails it exits with 3.
    LockHolder writer(relation, 1, nullptr, [&](int fd) {
        if (ftruncate(fd, 0) != 0 || !writeAll(fd, complete.data(), complete.size()))
            _exit(3);
    });
    ASSERT_TRUE(writer.locked());

    std::future<SandboxResult> running = std::async(std::launch::async, [this] { return run(); });
    // Waits until the run is seen waiting for a READ lock on the file, or until it has finished.
    // waited is false if the run finished without waiting.
    const bool waited = awaitLockWaiter(relation, "READ", [&] {
        return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    ASSERT_TRUE(writer.release());
    const SandboxResult result = running.get();
    EXPECT_TRUE(waited);
    // Success, and b.ini being copied, show Drovask read the version written under the lock and
    // not the original.
    EXPECT_EQ(0, result.status) << result.out;
    EXPECT_EQ(a, contentOf(TARGET + "a.ini"));
    EXPECT_EQ(b, contentOf(TARGET + "b.ini"));
}

// A character reference in a relation file names a character of the file's
// own charset: declared gb2312 (the declaration's attribute named in any
// case, as the library reads it), "common/&#x4E2D;.ini" is the file whose
// GB2312 name is D6 D0, never "common/-.ini" (the low byte of U+4E2D).
TEST_F(DrovaskTest, AReferenceNamesACharacterOfTheRelationFilesCharset)
{
    const std::string gbName = "\xD6\xD0.ini";
    const std::string content = writeSource("common/" + gbName);
    writeSource("common/-.ini");
    // The declaration's attribute name is tried in both cases. The copy keeps a std::string for
    // concatenation.
    for (const std::string attribute : {"encoding", "ENCODING"}) {
        SCOPED_TRACE(attribute);
        // The destination uses the same reference, so the copy lands at TARGET plus the two GB2312
        // bytes.
        const std::string item = "<ConfigItem srcPath=\"common/&#x4E2D;.ini\" dstPath=\"" + TARGET + "&#x4E2D;.ini\"/>";
        // The "1234" node's item copies common/-.ini to plain.ini, so the code node is not empty
        // and the run can succeed.
        m_sandbox.writeFile(
            SET + "configRelation.xml",
            "<?xml version=\"1.0\" " + attribute + "=\"gb2312\" ?>\n" +
                relationNode("Relation", {relationNode("HM-21", {relationNode("Common", {item}),
                                                                 relationNode("1234", {relationItem(
                                                                                          "common/-.ini",
                                                                                          TARGET + "plain.ini")})})}) +
                "\n");
        const SandboxResult result = run();
        EXPECT_EQ(0, result.status) << result.out << result.err;
        EXPECT_EQ(content, contentOf(TARGET + gbName));
        // No file named with the cut byte was made; the reference was read as the GB2312
        // character.
        EXPECT_FALSE(m_sandbox.exists(TARGET + "-.ini"));
        // Deleted so the next pass's check finds only what that pass copied.
        ASSERT_EQ(0, unlink(m_sandbox.hostPath(TARGET + gbName).c_str()));
    }
}
