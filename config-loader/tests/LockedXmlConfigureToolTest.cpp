// Drovask's own XmlConfigureTool: locked loads and saves, the open-or-create
// mode, and the write-back at destruction, which the framework's tool of the
// same name does not have.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "CapturedOutput.h"
#include "FileLockWaits.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "XmlConfigureTool.h"
#include "io/io_util.h"
#include "text/EncodingCode.h"

namespace
{
const std::string DOCUMENT = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
                             "<Configure name=\"root\">\n"
                             "    <Configure name=\"A\" value=\"1\" />\n"
                             "    <Configure name=\"B\" value=\"2\" />\n"
                             "</Configure>\n";
// The reasons of a failed open.
const std::string NOT_READ = "it is missing or cannot be read";
const std::string EMPTY = "it is empty";
const std::string NOT_XML = "its text is not XML";
const std::string NOT_CONFIGURATION = "its root is not \"Configure\" with a \"name\"";

/// The "value" of the root's child node, or "<none>".
std::string valueOf(const XmlConfigureTool& tool, const std::string& name)
{
    SafePointer<XmlConfigureNode> node;
    if (tool.getConfigNode(name, node) == 0)
        return "<none>";
    std::string value = "<no value>";
    node->getProperty("value", value);
    return value;
}

void setValue(const XmlConfigureTool& tool, const std::string& name, const std::string& value)
{
    SafePointer<XmlConfigureNode> node;
    ASSERT_EQ(1, tool.getConfigNode(name, node));
    ASSERT_EQ(1, node->setProperty("value", value));
}

class LockedXmlConfigureToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_strPath = m_dir.file("configRelation.xml");
    }

    /// What open prints and returns.
    std::pair<int, std::string> openPrinting(XmlConfigureTool& tool, int mode)
    {
        CapturedOutput captured;
        const int opened = tool.open(m_strPath, mode);
        return {opened, captured.text()};
    }

    ScopedTempDir m_dir;
    std::string m_strPath;
};
} // namespace

TEST_F(LockedXmlConfigureToolTest, ReadModeWantsARootConfigureWithAName)
{
    const struct
    {
        std::string content;
        int opened;
        std::string reason;
    } cases[] = {
        {"<Configure name=\"\"><Configure name=\"A\" value=\"1\"/></Configure>", 1, ""},
        {"<?xml version=\"1.0\"?><!-- c --><Configure name=\"x\"><Configure name=\"A\" value=\"1\"/></Configure>", 1,
         ""},
        {"<Configure><Configure name=\"A\" value=\"1\"/></Configure>", 0, NOT_CONFIGURATION},
        {"<Config name=\"x\"><Configure name=\"A\" value=\"1\"/></Config>", 0, NOT_CONFIGURATION},
        {"<?xml version=\"1.0\"?>", 0, NOT_CONFIGURATION},
        {"<Configure name=\"x\"><broken", 0, "it does not parse: Failed to read Element name"},
        // The library finds no markup in any of these: the reason tells an
        // empty file (white space alone, a byte-order mark with it) from text.
        {"", 0, EMPTY},
        {" \t\r\n\v\f", 0, EMPTY},
        {"\xEF\xBB\xBF\n", 0, EMPTY},
        {"this is not xml", 0, NOT_XML},
        {"\n\nthis is not xml\n", 0, NOT_XML},
        {"\xEF\xBB\xBFx", 0, NOT_XML},
        {"text <Configure name=\"x\"><Configure name=\"A\" value=\"1\"/></Configure>", 0, NOT_XML},
        {std::string(5000, '\n'), 0, EMPTY},
        {std::string(5000, ' ') + "x", 0, NOT_XML},
        {std::string("\0<Configure name=\"x\"/>", 22), 0, NOT_XML},
        // Read byte for byte as gb2312 declares, the reference is held in GB2312.
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><Configure name=\"x\"><Configure name=\"A\" value=\"1\" "
         "path=\"&#x4E2D;\"/></Configure>",
         1, ""},
        // Values that would be read as other than the file says.
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><Configure name=\"x\"><Configure name=\"A\" value=\"1\" "
         "path=\"\xB5\xCF&#xC0;\"/></Configure>",
         0, "a character reference names a character that its declared charset does not have"},
        {"<Configure name=\"x\"><Configure name=\"A\" value=\"1\" path=\"\xB5\xCF&#x4E2D;\"/></Configure>", 0,
         "a character reference above 0x7F would be held as a byte it does not name"},
        {"<Configure name=\"x\"><Configure name=\"A\" value=\"1\" path=\"&#x1000000E9;\"/></Configure>", 0,
         "a character reference names no character"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><Configure name=\"x\"><Configure name=\"A\" value=\"1\" "
         "path=\"&#x4E2D;\"/></Configure>",
         1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 100));
        writeBytes(m_strPath, c.content);
        XmlConfigureTool tool;
        EXPECT_EQ(c.opened, tool.open(m_strPath, XmlConfigureTool::MODE_READ));
        EXPECT_EQ(c.opened == 1 ? "1" : "<none>", valueOf(tool, "A"));
        EXPECT_EQ(c.reason, tool.getFailureReason());
    }
}

TEST_F(LockedXmlConfigureToolTest, AMissingFileIsReportedAndFailsExceptInModeThree)
{
    for (int mode : {1, 2, 7}) {
        SCOPED_TRACE(mode);
        XmlConfigureTool tool;
        EXPECT_EQ(std::make_pair(0, "TiXmlFOpen(" + m_strPath + ") is NULL\n"), openPrinting(tool, mode));
        EXPECT_EQ(NOT_READ, tool.getFailureReason());
        tool.close();
        EXPECT_FALSE(fileExists(m_strPath));
        // An open that succeeds leaves no reason behind.
        writeBytes(m_strPath, DOCUMENT);
        EXPECT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_READ));
        EXPECT_EQ("", tool.getFailureReason());
        unlink(m_strPath.c_str());
    }
}

TEST_F(LockedXmlConfigureToolTest, ModeThreeCreatesAGb2312DocumentThatCloseWrites)
{
    for (const std::string rootName : {"", "Relations"}) {
        SCOPED_TRACE(rootName);
        unlink(m_strPath.c_str());
        XmlConfigureTool tool;
        if (!rootName.empty())
            tool.setRootName(rootName);
        EXPECT_EQ(std::make_pair(1, "TiXmlFOpen(" + m_strPath + ") is NULL\n"),
                  openPrinting(tool, XmlConfigureTool::MODE_OPEN_OR_CREATE));
        EXPECT_EQ("", tool.getFailureReason());
        // Nothing is written at open.
        EXPECT_FALSE(fileExists(m_strPath));
        tool.close();
        EXPECT_EQ("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n<Configure name=\"" +
                      (rootName.empty() ? std::string("HardwareConfig") : rootName) + "\" />\n",
                  readBytes(m_strPath));
    }
}

TEST_F(LockedXmlConfigureToolTest, ModeThreeTakesAnyRootOfAFileThatLoads)
{
    writeBytes(m_strPath, "<Other><Configure name=\"A\" value=\"1\"/></Other>");
    XmlConfigureTool tool;
    ASSERT_EQ(std::make_pair(1, std::string()), openPrinting(tool, XmlConfigureTool::MODE_OPEN_OR_CREATE));
    EXPECT_EQ("1", valueOf(tool, "A"));
    setValue(tool, "A", "9");
    tool.close();
    EXPECT_EQ("<Other>\n    <Configure name=\"A\" value=\"9\" />\n</Other>\n", readBytes(m_strPath));
}

TEST_F(LockedXmlConfigureToolTest, ModeThreeAfterAParseErrorWritesOnlyTheNewDocument)
{
    // The second file's instruction, which the library takes for a
    // declaration, goes with the rest of what the failed parse read; so does
    // the third file's byte-order mark, which would make readers take the
    // new GB2312 document for UTF-8.
    for (const char* broken : {"<Configure name=\"x\"><Configure name=\"A\"/><broken",
                               "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\n<Configure name=\"x\"><broken",
                               "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<Configure name=\"x\"><broken"}) {
        SCOPED_TRACE(broken);
        writeBytes(m_strPath, broken);
        {
            XmlConfigureTool tool;
            ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_OPEN_OR_CREATE));
        }
        EXPECT_EQ(
            "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n<Configure name=\"HardwareConfig\" />\n",
            readBytes(m_strPath));
        XmlConfigureTool reader;
        EXPECT_EQ(1, reader.open(m_strPath, XmlConfigureTool::MODE_READ));
    }
}

// A file that loads, but holds a value read as other than it says, is no
// broken file to replace: mode 3 keeps it, and never writes it back.
TEST_F(LockedXmlConfigureToolTest, ModeThreeNeitherReplacesNorWritesAFileWithAMisreadValue)
{
    const std::string misread = "<Configure name=\"x\"><Configure name=\"A\" path=\"\xB5\xCF&#x4E2D;\"/></Configure>";
    writeBytes(m_strPath, misread);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_OPEN_OR_CREATE));
        EXPECT_EQ("<no value>", valueOf(tool, "A"));
        setValue(tool, "A", "set");
    }
    EXPECT_EQ(misread, readBytes(m_strPath));
}

TEST_F(LockedXmlConfigureToolTest, UpdateModeWritesBackAtCloseAndAtDestruction)
{
    writeBytes(m_strPath, DOCUMENT);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        setValue(tool, "A", "closed");
        tool.close();
        EXPECT_EQ("<none>", valueOf(tool, "A"));
    }
    {
        // Only this older tool writes back when it is destroyed while open.
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        setValue(tool, "B", "destroyed");
    }
    XmlConfigureTool reader;
    ASSERT_EQ(1, reader.open(m_strPath, XmlConfigureTool::MODE_READ));
    EXPECT_EQ("closed", valueOf(reader, "A"));
    EXPECT_EQ("destroyed", valueOf(reader, "B"));
}

TEST_F(LockedXmlConfigureToolTest, ASaveReplacesTheFileWholeOrNotAtAll)
{
    writeBytes(m_strPath, DOCUMENT);
    // A reader that opened the file before the save still reads all of it.
    std::unique_ptr<FILE, decltype(&fclose)> reader(fopen(m_strPath.c_str(), "r"), &fclose);
    ASSERT_TRUE(reader);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        setValue(tool, "A", "new");
    }
    std::string old(DOCUMENT.size() + 16, '\0');
    old.resize(fread(&old[0], 1, old.size(), reader.get()));
    EXPECT_EQ(DOCUMENT, old);

    // A save whose place cannot take the new file leaves nothing behind.
    const std::string missing = m_dir.file("missing/configRelation.xml");
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(missing, XmlConfigureTool::MODE_OPEN_OR_CREATE));
    }
    EXPECT_EQ(std::set<std::string>{"configRelation.xml"}, listDirectory(m_dir.path()));
}

TEST_F(LockedXmlConfigureToolTest, AValueThatWouldNotReadBackLeavesTheOldFile)
{
    writeBytes(m_strPath, DOCUMENT);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        // B5 E7 in GB2312; the file is read as UTF-8, where E7 takes the closing quote after it.
        setValue(tool, "A", "\xB5\xE7");
    }
    EXPECT_EQ(DOCUMENT, readBytes(m_strPath));
    EXPECT_EQ(std::set<std::string>{"configRelation.xml"}, listDirectory(m_dir.path()));
    XmlConfigureTool reader;
    ASSERT_EQ(1, reader.open(m_strPath, XmlConfigureTool::MODE_READ));
    EXPECT_EQ("1", valueOf(reader, "A"));
}

// The library takes a stylesheet instruction for a declaration and would
// write it back as one, its text lost; a declaration proper after it does
// not change that.
TEST_F(LockedXmlConfigureToolTest, AnInstructionTakenForADeclarationLeavesTheOldFile)
{
    const std::string file = "<?xml-stylesheet href=\"s\"?><?xml version=\"1.0\"?>\n" + DOCUMENT.substr(DOCUMENT.find('\n') + 1);
    writeBytes(m_strPath, file);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        setValue(tool, "A", "2");
    }
    EXPECT_EQ(file, readBytes(m_strPath));
}

TEST_F(LockedXmlConfigureToolTest, ReadModeAndOtherModesNeverWrite)
{
    for (int mode : {1, 0, 4}) {
        SCOPED_TRACE(mode);
        writeBytes(m_strPath, DOCUMENT);
        {
            XmlConfigureTool tool;
            ASSERT_EQ(1, tool.open(m_strPath, mode));
            setValue(tool, "A", "changed");
            tool.close();
            ASSERT_EQ(1, tool.open(m_strPath, mode));
            setValue(tool, "B", "changed");
        }
        EXPECT_EQ(DOCUMENT, readBytes(m_strPath));
    }
}

TEST_F(LockedXmlConfigureToolTest, TheFilesDeclarationAndBytesStayAsLoaded)
{
    // "Ni hao" in GB2312, not valid UTF-8.
    const std::string gb2312 = "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n"
                               "<Configure name=\"\xC4\xE3\xBA\xC3\">\n"
                               "    <Configure name=\"A\" value=\"\xC4\xE3\" />\n"
                               "</Configure>\n";
    writeBytes(m_strPath, gb2312);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        EXPECT_EQ("\xC4\xE3", valueOf(tool, "A"));
    }
    EXPECT_EQ(gb2312, readBytes(m_strPath));
}

TEST_F(LockedXmlConfigureToolTest, ASecondCloseWritesNothing)
{
    writeBytes(m_strPath, DOCUMENT);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
    setValue(tool, "A", "3");
    tool.close();
    writeBytes(m_strPath, "changed by someone else");
    tool.close();
    EXPECT_EQ("changed by someone else", readBytes(m_strPath));
}

TEST_F(LockedXmlConfigureToolTest, NodeEditsOfTheRoot)
{
    writeBytes(m_strPath, DOCUMENT);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
        XmlConfigureNodeList all;
        EXPECT_EQ(1, tool.getAllConfigNodeList(all));
        EXPECT_EQ(2u, all.size());
        XmlConfigureNodeList named;
        EXPECT_EQ(0, tool.getConfigNodeList("C", named));
        tool.addNode(SafePointer<XmlConfigureNode>(new XmlConfigureNode("C", ENCODING_UTF8)));
        EXPECT_EQ(1, tool.getConfigNodeList("C", named));
        EXPECT_EQ(1, tool.removeConfigNode("B"));
        EXPECT_EQ(1, tool.removeNode(all.at(0)));
    }
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
              "<Configure name=\"root\">\n"
              "    <Configure name=\"C\" />\n"
              "</Configure>\n",
              readBytes(m_strPath));

    XmlConfigureTool closed;
    XmlConfigureNodeList list;
    SafePointer<XmlConfigureNode> node;
    EXPECT_EQ(0, closed.getConfigNode("A", node));
    EXPECT_EQ(0, closed.getAllConfigNodeList(list));
    EXPECT_EQ(0, closed.removeConfigNode("A"));
}

TEST_F(LockedXmlConfigureToolTest, LoadWaitsUntilAWriterHoldingTheFileLockHasFinished)
{
    // The other process rewrites the file under its write lock, and has
    // written only half of it when the tool comes to load it.
    writeBytes(m_strPath, "<Configure name=\"old\"/>");
    const std::string firstHalf = DOCUMENT.substr(0, DOCUMENT.size() / 2);
    const std::string secondHalf = DOCUMENT.substr(firstHalf.size());
    LockHolder writer(
        m_strPath, 1,
        [&](int fd) {
            if (ftruncate(fd, 0) != 0 || !writeAll(fd, firstHalf.data(), firstHalf.size()))
                _exit(3);
        },
        [&](int fd) {
            if (!writeAll(fd, secondHalf.data(), secondHalf.size()))
                _exit(3);
        });
    ASSERT_TRUE(writer.locked());
    ASSERT_EQ(firstHalf, readBytes(m_strPath));

    XmlConfigureTool tool;
    std::future<int> opened =
        std::async(std::launch::async, [&] { return tool.open(m_strPath, XmlConfigureTool::MODE_READ); });
    const bool waited = awaitLockWaiter(m_strPath, "READ", [&] {
        return opened.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    ASSERT_TRUE(writer.release());
    EXPECT_TRUE(waited);
    EXPECT_EQ(1, opened.get());
    EXPECT_EQ("2", valueOf(tool, "B"));
}

TEST_F(LockedXmlConfigureToolTest, SaveWaitsUntilAReaderHoldingTheFileLockHasFinished)
{
    writeBytes(m_strPath, DOCUMENT);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, XmlConfigureTool::MODE_UPDATE));
    setValue(tool, "A", "saved");

    std::string seenByReader;
    LockHolder reader(m_strPath, FileLock::MODE_READ);
    ASSERT_TRUE(reader.locked());
    std::future<void> closed = std::async(std::launch::async, [&] { tool.close(); });
    const bool waited = awaitLockWaiter(m_strPath, "WRITE", [&] {
        return closed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // While the reader holds its lock the file is as it was.
    seenByReader = readBytes(m_strPath);
    ASSERT_TRUE(reader.release());
    closed.get();
    EXPECT_TRUE(waited);
    EXPECT_EQ(DOCUMENT, seenByReader);
    XmlConfigureTool check;
    ASSERT_EQ(1, check.open(m_strPath, XmlConfigureTool::MODE_READ));
    EXPECT_EQ("saved", valueOf(check, "A"));
}
