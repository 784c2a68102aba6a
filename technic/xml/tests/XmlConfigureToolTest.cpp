#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>

#include "ForkedChild.h"
#include "IconvTool.h"
#include "ScopedTempDir.h"
#include "StrictXmlReader.h"
#include "TestFiles.h"
#include "XmllintTool.h"
#include "core/SafePointer.h"
#include "xml/XmlConfigureNode.h"
#include "xml/XmlConfigureTool.h"

namespace
{
const std::string GOOD = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<Configure name=\"HardwareConfig\">\n"
                         "  <Configure name=\"QAR540\" id=\"7\"/>\n"
                         "</Configure>";
const std::string GOOD_CRLF = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                              "<Configure name=\"HardwareConfig\">\r\n"
                              "  <Configure name=\"QAR540\" id=\"7\"/>\r\n"
                              "</Configure>\r\n";
const std::string GOOD_PRINTED = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                 "<Configure name=\"HardwareConfig\">\n"
                                 "\t<Configure name=\"QAR540\" id=\"7\" />\n"
                                 "</Configure>\n";
const std::string NO_NAME = "<Configure><Configure name=\"QAR540\"/></Configure>\n";
const std::string NEW_DOCUMENT = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
                                 "<Configure name=\"HardwareConfig\" />\n";
const char* const NO_FILE = "(no file)";
const std::string BROKEN = "<Configure name=\"x\"><unclosed></Configure>";

// The reasons the tool gives, as a program prints them after a file's name.
const std::string UNREADABLE = "it is missing, empty or cannot be read";
const std::string BROKEN_REASON = "it does not parse: Error reading end tag.";
const std::string NOT_CONFIGURATION = "its root is not \"Configure\" with a \"name\"";
const std::string NO_LABEL = "no charset label describes its bytes";
const std::string NOT_XML_CHARACTERS = "it holds characters XML does not allow";
const std::string NOT_XML_DECLARATIONS = "its declarations are not as XML allows them";
const std::string INSTRUCTION_AS_DECLARATION = "a processing instruction was read as a declaration, its text lost";
const std::string NOT_READ_BACK = "its print would not open again as the same document";
const std::string NOT_WRITTEN_REASON = "it could not be written";

using Edit = std::function<void(XmlConfigureTool&)>;

class XmlConfigureToolTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return m_dir.file(name); }
    std::string bytesOf(const std::string& file) const { return fileExists(file) ? readBytes(file) : NO_FILE; }

    /// Writes text as moduleConfig.xml, opens it for update with code in
    /// tool, makes the edit (if any) and closes; a close that fails must
    /// leave the file as it was. Where libxml2 reads the text whole, the
    /// document as held must read as the text does (its print, before the
    /// edit, in the label it would be written under), and under
    /// ENCODING_UTF8 a written file must read whole (under another code what
    /// is set is written unchecked). @returns what close returned.
    int updateWith(XmlConfigureTool& tool, const std::string& text, uint32_t code, const Edit& edit)
    {
        writeBytes(path("moduleConfig.xml"), text);
        EXPECT_EQ(1, tool.open(path("moduleConfig.xml"), code, XmlConfigureTool::MODE_UPDATE));
        const StrictXmlReading meant = readStrictXml(text);
        std::string held;
        if (meant.whole && tool.getXmlText(held) == 1) {
            EXPECT_EQ("", strictXmlDifference(meant, readStrictXml(held)));
        }
        if (edit)
            edit(tool);
        const int closed = tool.close();
        if (closed == 0) {
            EXPECT_EQ(text, readBytes(path("moduleConfig.xml")));
        } else if (meant.whole && code == ENCODING_UTF8) {
            const StrictXmlReading written = readStrictXml(readBytes(path("moduleConfig.xml")));
            EXPECT_TRUE(written.whole) << written.failure;
        }
        return closed;
    }

    ScopedTempDir m_dir;
};

TEST_F(XmlConfigureToolTest, EachModeOnEachKindOfFile)
{
    struct Kind
    {
        const char* name;
        const char* content; // null: no file
    };
    struct Case
    {
        Kind file;
        int mode;
        int opened;
        std::string after;
        std::string reason; // why the open failed: empty when it did not
    };
    const Kind good{"good", GOOD.c_str()};
    const Kind missing{"missing", nullptr};
    const Kind empty{"empty", ""};
    const Kind blank{"white space alone", " \n\t\n"};
    const Kind notXml{"text that is not XML", "this is not xml"};
    const Kind noName{"root without name", NO_NAME.c_str()};
    const Kind broken{"not well-formed", BROKEN.c_str()};
    const Kind crlf{"CR LF", GOOD_CRLF.c_str()};
    const int READ = XmlConfigureTool::MODE_READ;
    const int UPDATE = XmlConfigureTool::MODE_UPDATE;
    const int CREATE = XmlConfigureTool::MODE_CREATE;
    const Case cases[] = {
        {good, READ, 1, GOOD, ""},
        {good, UPDATE, 1, GOOD_PRINTED, ""},
        {good, CREATE, 1, NEW_DOCUMENT, ""},
        {missing, READ, 0, NO_FILE, UNREADABLE},
        {missing, UPDATE, 0, NO_FILE, UNREADABLE},
        {missing, CREATE, 1, NEW_DOCUMENT, ""},
        {empty, READ, 0, "", UNREADABLE},
        {empty, UPDATE, 0, "", UNREADABLE},
        {empty, CREATE, 1, NEW_DOCUMENT, ""},
        {noName, READ, 0, NO_NAME, NOT_CONFIGURATION},
        {noName, UPDATE, 0, NO_NAME, NOT_CONFIGURATION},
        {noName, CREATE, 1, NEW_DOCUMENT, ""},
        {blank, READ, 0, " \n\t\n", "it is empty"},
        {blank, UPDATE, 0, " \n\t\n", "it is empty"},
        {notXml, READ, 0, "this is not xml", "its text is not XML"},
        {notXml, UPDATE, 0, "this is not xml", "its text is not XML"},
        {broken, READ, 0, BROKEN, BROKEN_REASON},
        {broken, UPDATE, 0, BROKEN, BROKEN_REASON},
        {broken, CREATE, 1, NEW_DOCUMENT, ""},
        {crlf, READ, 1, GOOD_CRLF, ""},
        {crlf, UPDATE, 1, GOOD_PRINTED, ""},
        {crlf, CREATE, 1, NEW_DOCUMENT, ""},
        // Any other mode opens like MODE_READ.
        {good, 7, 1, GOOD, ""},
    };
    for (const Case& test : cases) {
        const std::string file = path("moduleConfig.xml");
        unlink(file.c_str());
        if (test.file.content != nullptr)
            writeBytes(file, test.file.content);
        const std::string name = std::string(test.file.name) + ", mode " + std::to_string(test.mode);
        XmlConfigureTool tool;
        EXPECT_EQ(test.opened, tool.open(file, ENCODING_UTF8, test.mode)) << name;
        EXPECT_EQ(test.reason, tool.getFailureReason()) << name;
        EXPECT_EQ(1, tool.close()) << name;
        EXPECT_EQ(test.after, bytesOf(file)) << name;
        const bool fileThere = test.file.content != nullptr || test.opened == 1;
        EXPECT_EQ(fileThere ? std::set<std::string>{"moduleConfig.xml"} : std::set<std::string>{},
                  listDirectory(m_dir.path()))
            << name;
    }
}

TEST_F(XmlConfigureToolTest, DeeplyNestedFilesAndFilesThatAreNoFilesDoNotOpen)
{
    // 40,000 elements never closed inside the root: about 120 KB.
    std::string deep = GOOD.substr(0, GOOD.find("<Configure"));
    deep += "<Configure name=\"HardwareConfig\">";
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";
    const std::string file = path("moduleConfig.xml");
    writeBytes(file, deep);
    ASSERT_EQ(0, mkdir(path("folder.xml").c_str(), 0755));
    for (int mode : {XmlConfigureTool::MODE_READ, XmlConfigureTool::MODE_UPDATE}) {
        XmlConfigureTool tool;
        EXPECT_EQ(0, tool.open(file, ENCODING_UTF8, mode)) << mode;
        EXPECT_EQ("it does not parse: Error parsing Element.", tool.getFailureReason()) << mode;
        EXPECT_EQ(0, tool.open(path("folder.xml"), ENCODING_UTF8, mode)) << mode;
        EXPECT_EQ(UNREADABLE, tool.getFailureReason()) << mode;
        EXPECT_EQ(1, tool.close());
    }
    EXPECT_EQ(deep, readBytes(file));
    EXPECT_EQ((std::set<std::string>{"folder.xml", "moduleConfig.xml"}), listDirectory(m_dir.path()));
}

TEST_F(XmlConfigureToolTest, ModeTwoWritesChangesAndModeOneNever)
{
    for (int mode : {XmlConfigureTool::MODE_READ, XmlConfigureTool::MODE_UPDATE}) {
        const std::string file = path("moduleConfig.xml");
        writeBytes(file, GOOD);
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(file, ENCODING_UTF8, mode));
        SafePointer<XmlConfigureNode> module;
        ASSERT_EQ(1, tool.getConfigNode("QAR540", module));
        module->setProperty("id", 8);
        SafePointer<XmlConfigureNode> added(new XmlConfigureNode("MD5Info", ENCODING_UTF8));
        added->setProperty("path", "/mnt/mtd/Config/a.xml");
        EXPECT_EQ(1, tool.addNode(added));
        EXPECT_EQ(1, tool.close());
        EXPECT_EQ(mode == 1 ? GOOD
                            : "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                              "<Configure name=\"HardwareConfig\">\n"
                              "\t<Configure name=\"QAR540\" id=\"8\" />\n"
                              "\t<Configure name=\"MD5Info\" path=\"/mnt/mtd/Config/a.xml\" />\n"
                              "</Configure>\n",
                  readBytes(file))
            << "mode " << mode;
    }
}

TEST_F(XmlConfigureToolTest, DestroyingAnOpenToolWritesNothing)
{
    const std::string file = path("moduleConfig.xml");
    writeBytes(file, GOOD);
    {
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
        tool.removeConfigNode("QAR540");
    }
    EXPECT_EQ(GOOD, readBytes(file));
}

TEST_F(XmlConfigureToolTest, AFailedSecondOpenKeepsTheFirst)
{
    const std::string first = path("moduleConfig.xml");
    const std::string broken = path("broken.xml");
    writeBytes(first, GOOD);
    writeBytes(broken, BROKEN);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(first, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
    tool.removeConfigNode("QAR540");
    EXPECT_EQ(0, tool.open(broken, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
    EXPECT_EQ(0, tool.open(path("missing.xml"), ENCODING_GB2312, XmlConfigureTool::MODE_READ));
    EXPECT_EQ(ENCODING_UTF8, tool.getEncoding());
    EXPECT_EQ(1, tool.close());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Configure name=\"HardwareConfig\" />\n", readBytes(first));
    EXPECT_EQ(BROKEN, readBytes(broken));
}

TEST_F(XmlConfigureToolTest, ASecondOpenReplacesTheDocument)
{
    writeBytes(path("a.xml"), GOOD);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(path("a.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_READ));
    tool.setRootName("Other");
    ASSERT_EQ(1, tool.open(path("b.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_CREATE));
    EXPECT_EQ(1, tool.close());
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n<Configure name=\"Other\" />\n",
              readBytes(path("b.xml")));
    EXPECT_EQ(GOOD, readBytes(path("a.xml")));
}

TEST_F(XmlConfigureToolTest, ACloseThatCannotWriteKeepsTheToolOpen)
{
    const std::string file = m_dir.file("later/moduleConfig.xml");
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_CREATE));
    EXPECT_EQ(0, tool.close());
    EXPECT_EQ(NOT_WRITTEN_REASON, tool.getFailureReason());
    ASSERT_EQ(0, mkdir(m_dir.file("later").c_str(), 0755));
    EXPECT_EQ(1, tool.close());
    EXPECT_EQ("", tool.getFailureReason());
    EXPECT_EQ(NEW_DOCUMENT, readBytes(file));
    EXPECT_EQ(std::set<std::string>{"moduleConfig.xml"}, listDirectory(m_dir.file("later")));
}

TEST_F(XmlConfigureToolTest, AWriteOverTheFileSizeLimitLeavesTheOldFile)
{
    const std::string file = path("moduleConfig.xml");
    writeBytes(file, GOOD_CRLF);
    Child writer([&](const Channel&) {
        XmlConfigureTool tool;
        if (tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) != 1)
            return 2;
        for (int i = 0; i < 200; ++i)
            tool.addNode(
                SafePointer<XmlConfigureNode>(new XmlConfigureNode("module" + std::to_string(i), ENCODING_UTF8)));
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        return tool.close() == 0 ? 0 : 1;
    });
    EXPECT_EQ(0, writer.finish());
    EXPECT_EQ(GOOD_CRLF, readBytes(file));
    EXPECT_EQ(std::set<std::string>{"moduleConfig.xml"}, listDirectory(m_dir.path()));
}

TEST_F(XmlConfigureToolTest, Gb2312FilesAreRelabelledOnlyWhenTheirBytesAllowIt)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n";
    const std::string gbName = "\xD6\xD0\xCE\xC4";
    struct Case
    {
        std::string name;
        std::string declarationAfter;
    };
    const Case cases[] = {
        {"QAR540", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"},
        {gbName, declaration},
    };
    for (const Case& test : cases) {
        const std::string file = path("moduleConfig.xml");
        const std::string body = "<Configure name=\"" + test.name + "\" />\n";
        writeBytes(file, declaration + body);
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
        EXPECT_EQ(1, tool.close());
        EXPECT_EQ(test.declarationAfter + body, readBytes(file));
    }
}

TEST_F(XmlConfigureToolTest, CreateAndLoadTextWorkWithoutAFile)
{
    XmlConfigureTool tool;
    tool.setRootName("CheckMD5Info");
    ASSERT_EQ(1, tool.create(ENCODING_UTF8));
    std::string text;
    ASSERT_EQ(1, tool.getXmlText(text));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
              "<Configure name=\"CheckMD5Info\" />\n",
              text);
    EXPECT_EQ(1, tool.close());

    ASSERT_EQ(1, tool.loadText(GOOD, ENCODING_GB2312));
    EXPECT_EQ(ENCODING_GB2312, tool.getEncoding());
    EXPECT_EQ(0, tool.loadText("<Configure/>", ENCODING_UTF8));
    EXPECT_EQ(ENCODING_GB2312, tool.getEncoding());
    XmlConfigureNodeList nodes;
    EXPECT_EQ(1, tool.getAllConfigNodeList(nodes));
    ASSERT_EQ(1u, nodes.size());
    EXPECT_EQ(ENCODING_GB2312, nodes[0]->getEncoding());
    tool.clear();
    ASSERT_EQ(1, tool.getXmlText(text));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Configure name=\"HardwareConfig\" />\n", text);
    EXPECT_TRUE(listDirectory(m_dir.path()).empty());
}

TEST_F(XmlConfigureToolTest, AToolNeverOpenedFindsNothing)
{
    XmlConfigureTool tool;
    SafePointer<XmlConfigureNode> node;
    XmlConfigureNodeList list;
    EXPECT_EQ(0, tool.getConfigNode("QAR540", node));
    EXPECT_EQ(0, tool.getConfigNodeList("QAR540", list));
    EXPECT_EQ(0, tool.removeConfigNode("QAR540"));
    EXPECT_EQ(0, tool.addNode(SafePointer<XmlConfigureNode>(new XmlConfigureNode("n", ENCODING_UTF8))));
    EXPECT_EQ(1, tool.close());
}

// A program prints the reason after a failure; one left from an earlier
// failure would name a fault that the last call did not have.
TEST_F(XmlConfigureToolTest, ASuccessLeavesNoReasonOfAnEarlierFailure)
{
    const std::string file = path("moduleConfig.xml");
    writeBytes(file, GOOD);
    const struct
    {
        const char* name;
        std::function<int(XmlConfigureTool&)> succeed;
    } successes[] = {
        {"open",
         [&file](XmlConfigureTool& tool) { return tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_READ); }},
        {"open for update",
         [&file](XmlConfigureTool& tool) { return tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE); }},
        {"open of a new document",
         [&file](XmlConfigureTool& tool) { return tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_CREATE); }},
        {"loadText", [](XmlConfigureTool& tool) { return tool.loadText(GOOD, ENCODING_UTF8); }},
        {"create", [](XmlConfigureTool& tool) { return tool.create(ENCODING_UTF8); }},
        {"close", [](XmlConfigureTool& tool) { return tool.close(); }},
        {"getXmlText", [](XmlConfigureTool& tool) {
             std::string text;
             return tool.getXmlText(text);
         }},
    };
    for (const auto& c : successes) {
        SCOPED_TRACE(c.name);
        // A document held, and a failure after it that leaves it as it was.
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.loadText(GOOD, ENCODING_UTF8));
        ASSERT_EQ(0, tool.open(path("missing.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_READ));
        ASSERT_EQ(UNREADABLE, tool.getFailureReason());
        EXPECT_EQ(1, c.succeed(tool));
        EXPECT_EQ("", tool.getFailureReason());
    }
    EXPECT_EQ(GOOD, readBytes(file));
}
// The bytes as the charset named by the text's own declaration gives them,
// in UTF-8 (iconv(1)); "(no label)" or "(not <charset>)" when that fails.
std::string decodedByItsLabel(const std::string& text)
{
    const std::string key = "encoding=\"";
    const size_t start = text.find(key);
    const size_t end = start == std::string::npos ? start : text.find('"', start + key.size());
    if (end == std::string::npos)
        return "(no label)";
    const std::string charset = text.substr(start + key.size(), end - start - key.size());
    const IconvRun decoded = runIconv(charset, "UTF-8", text);
    return decoded.ok ? decoded.out : "(not " + charset + ")";
}

const std::string ZHONG_UTF8 = "\xE4\xB8\xAD";          // U+4E2D
const std::string ZHONG_WEN_GB2312 = "\xD6\xD0\xCE\xC4"; // U+4E2D U+6587
const std::string WEN_GB2312 = "\xCE\xC4";               // U+6587
const std::string WEN_UTF8 = "\xE6\x96\x87";
const std::string BOM = "\xEF\xBB\xBF";

void setModuleProperty(XmlConfigureTool& tool, const std::string& key, const std::string& value)
{
    SafePointer<XmlConfigureNode> module;
    ASSERT_EQ(1, tool.getConfigNode("QAR540", module));
    module->setProperty(key, value);
}

/// The module's property, or "(none)".
std::string moduleProperty(const XmlConfigureTool& tool, const std::string& key)
{
    SafePointer<XmlConfigureNode> module;
    std::string value;
    if (tool.getConfigNode("QAR540", module) == 0 || module->getProperty(key, value) == 0)
        return "(none)";
    return value;
}

/// An edit that sets the module's "sensor" to value.
Edit setSensor(const std::string& value)
{
    return [value](XmlConfigureTool& tool) { setModuleProperty(tool, "sensor", value); };
}

/// A module configuration without declaration: the root and one module line.
std::string moduleFile(const std::string& attributes)
{
    return "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"QAR540\"" + attributes + " />\n</Configure>\n";
}

// In a table of cases: the close fails and the file stays as it was.
const char* const NOT_WRITTEN = nullptr;

TEST_F(XmlConfigureToolTest, WrittenLabelsDescribeTheBytesWritten)
{
    const std::string gb2312 = "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n";
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n";
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\" ?>\n";
    const struct
    {
        const char* name;
        std::string file;
        uint32_t code;
        Edit edit;
        const char* decoded; // the written file as its label decodes it, in UTF-8
    } cases[] = {
        {"a GB2312 file of ASCII and a UTF-8 value", gb2312 + moduleFile(""), ENCODING_UTF8,
         setSensor(ZHONG_UTF8),
         "(utf-8)" "\t<Configure name=\"QAR540\" sensor=\"\xE4\xB8\xAD\" />\n"},
        // A reference is the file's own character, held in its charset.
        {"a reference in a GB2312 file", gb2312 + moduleFile(" sensor=\"&#x4E2D;\""), ENCODING_UTF8, nullptr,
         "(gb2312)" "\t<Configure name=\"QAR540\" sensor=\"\xE4\xB8\xAD\" />\n"},
        {"an ISO-8859-1 file and a UTF-8 node name", latin1 + moduleFile(" sensor=\"Gr\xFC\xDF" "e\""), ENCODING_UTF8,
         [](XmlConfigureTool& tool) {
             tool.addNode(SafePointer<XmlConfigureNode>(new XmlConfigureNode(ZHONG_UTF8, ENCODING_UTF8)));
         },
         NOT_WRITTEN},
        {"a GB2312 file read and written back", gb2312 + moduleFile(" sensor=\"" + ZHONG_WEN_GB2312 + "\""),
         ENCODING_UTF8, nullptr,
         "(gb2312)" "\t<Configure name=\"QAR540\" sensor=\"\xE4\xB8\xAD\xE6\x96\x87\" />\n"},
        // Each run of the file's own counts as often as the file holds it.
        {"a GB2312 file holding one run twice", gb2312 + moduleFile(" id=\"\xD6\xD0\" sensor=\"\xD6\xD0\""),
         ENCODING_UTF8, nullptr,
         "(gb2312)" "\t<Configure name=\"QAR540\" id=\"\xE4\xB8\xAD\" sensor=\"\xE4\xB8\xAD\" />\n"},
        {"a GB2312 file and a UTF-8 value", gb2312 + moduleFile(" sensor=\"" + ZHONG_WEN_GB2312 + "\""), ENCODING_UTF8,
         [](XmlConfigureTool& tool) { setModuleProperty(tool, "id", WEN_UTF8); },
         NOT_WRITTEN},
        {"a UTF-8 file and a UTF-8 value", utf8 + moduleFile(" id=\"" + WEN_UTF8 + "\""), ENCODING_UTF8,
         setSensor(ZHONG_UTF8),
         "(utf-8)" "\t<Configure name=\"QAR540\" id=\"\xE6\x96\x87\" sensor=\"\xE4\xB8\xAD\" />\n"},
        {"GB2312 bytes set under the legacy code in a GB2312 file", gb2312 + moduleFile(""), ENCODING_GB2312,
         setSensor(WEN_GB2312),
         "(gb2312)" "\t<Configure name=\"QAR540\" sensor=\"\xE6\x96\x87\" />\n"},
        {"UTF-8 set under the legacy code in a UTF-8 file", utf8 + moduleFile(" id=\"" + WEN_UTF8 + "\""),
         ENCODING_GB2312,
         setSensor(ZHONG_UTF8),
         "(utf-8)" "\t<Configure name=\"QAR540\" id=\"\xE6\x96\x87\" sensor=\"\xE4\xB8\xAD\" />\n"},
        {"GB2312 bytes set under the legacy code in a UTF-8 file", utf8 + moduleFile(""), ENCODING_GB2312,
         setSensor(WEN_GB2312),
         NOT_WRITTEN},
        // A byte-order mark makes a text UTF-8 whatever its label says.
        {"a GB2312 file behind a byte-order mark", BOM + gb2312 + moduleFile(" sensor=\"" + ZHONG_WEN_GB2312 + "\""),
         ENCODING_UTF8, nullptr, NOT_WRITTEN},
        {"an ISO-8859-1 file behind a byte-order mark", BOM + latin1 + moduleFile(" sensor=\"\xC4nderung\""),
         ENCODING_UTF8, nullptr, NOT_WRITTEN},
        {"a UTF-8 file behind a byte-order mark", BOM + utf8 + moduleFile(" id=\"" + WEN_UTF8 + "\""), ENCODING_UTF8,
         nullptr,
         "(utf-8)" "\t<Configure name=\"QAR540\" id=\"\xE6\x96\x87\" />\n"},
        // A file that already lies is not written again under its label.
        {"GB2312 bytes in a file labelled utf-8", utf8 + moduleFile(" sensor=\"" + ZHONG_WEN_GB2312 + "\""),
         ENCODING_UTF8, nullptr, NOT_WRITTEN},
        {"GB2312 bytes in a file labelled utf-8, legacy code", utf8 + moduleFile(" sensor=\"" + ZHONG_WEN_GB2312 + "\""),
         ENCODING_GB2312, nullptr, NOT_WRITTEN},
        // Forms that libc's iconv takes for UTF-8 but strict readers refuse.
        {"a five-byte form in a file labelled utf-8", utf8 + moduleFile(" sensor=\"b\xF8\x88\x80\x80\x80\""),
         ENCODING_UTF8, nullptr, NOT_WRITTEN},
        {"a form above U+10FFFF in a file labelled utf-8, code 2", utf8 + moduleFile(" sensor=\"c\xF4\x90\x80\x80\""),
         2, nullptr, NOT_WRITTEN},
        // A byte-order mark without a declaration reads the text as UTF-8 too.
        {"a GB2312 file behind a byte-order mark without declaration",
         BOM + moduleFile(" sensor=\"" + ZHONG_WEN_GB2312 + "\""), ENCODING_UTF8, nullptr, NOT_WRITTEN},
        // C3 A9 is U+8305 in GB2312 and U+00E9 in UTF-8: beside it, a
        // reference to U+00E9 is GB2312's A8 A6 like the rest of the file.
        {"a reference beside GB2312 bytes", gb2312 + moduleFile(" sensor=\"\xC3\xA9&#xE9;\""), ENCODING_UTF8,
         nullptr, "(gb2312)" "\t<Configure name=\"QAR540\" sensor=\"\xE8\x8C\x85\xC3\xA9\" />\n"},
        {"a reference to a character whose UTF-8 the file holds",
         gb2312 + moduleFile(" id=\"\xC3\xA9\" sensor=\"&#xE9;\""), ENCODING_UTF8, nullptr,
         "(gb2312)" "\t<Configure name=\"QAR540\" id=\"\xE8\x8C\x85\" sensor=\"\xC3\xA9\" />\n"},
        // New bytes that equal bytes of the file's own are still new: here
        // UTF-8 (C3 A9 is U+00E9) beside GB2312 C3 A9.
        {"a UTF-8 value equal to GB2312 bytes of the file", gb2312 + moduleFile(" id=\"\xC3\xA9\""), ENCODING_UTF8,
         setSensor("\xC3\xA9"), NOT_WRITTEN},
        {"a UTF-8 value equal to ISO-8859-1 bytes of the file", latin1 + moduleFile(" id=\"" + ZHONG_UTF8 + "\""),
         ENCODING_UTF8, setSensor(ZHONG_UTF8), NOT_WRITTEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("moduleConfig.xml");
        XmlConfigureTool tool;
        const int closed = updateWith(tool, c.file, c.code, c.edit);
        if (c.decoded == NOT_WRITTEN) {
            EXPECT_EQ(0, closed);
            EXPECT_EQ(NO_LABEL, tool.getFailureReason());
            continue;
        }
        ASSERT_EQ(1, closed);
        // "(label)" then the module line; the rest is ASCII.
        const std::string expected = c.decoded;
        const size_t labelEnd = expected.find(')');
        const std::string label = expected.substr(1, labelEnd - 1);
        EXPECT_EQ("<?xml version=\"1.0\" encoding=\"" + label + "\" standalone=\"no\" ?>\n"
                  "<Configure name=\"HardwareConfig\">\n" + expected.substr(labelEnd + 1) + "</Configure>\n",
                  decodedByItsLabel(readBytes(file)));
    }
}

// A file without declaration is written back without one, under the same
// rule: its readers take it for UTF-8 when its own bytes are, and bytes of
// its own that are not stay as they were read, with nothing new beside them.
TEST_F(XmlConfigureToolTest, FilesWithoutDeclarationKeepTheirBytesOfOneCharset)
{
    const struct
    {
        const char* name;
        std::string file;
        uint32_t code;
        Edit edit;
        const char* written;
    } cases[] = {
        {"GB2312 bytes of its own", moduleFile(" id=\"" + ZHONG_WEN_GB2312 + "\""), ENCODING_UTF8, nullptr,
         "\t<Configure name=\"QAR540\" id=\"\xD6\xD0\xCE\xC4\" />\n"},
        {"UTF-8 of its own and UTF-8 set", moduleFile(" id=\"" + WEN_UTF8 + "\""), ENCODING_UTF8, setSensor(ZHONG_UTF8),
         "\t<Configure name=\"QAR540\" id=\"\xE6\x96\x87\" sensor=\"\xE4\xB8\xAD\" />\n"},
        {"GB2312 set under the legacy code", moduleFile(""), ENCODING_GB2312, setSensor(WEN_GB2312),
         "\t<Configure name=\"QAR540\" sensor=\"\xCE\xC4\" />\n"},
        {"GB2312 bytes set under ENCODING_UTF8", moduleFile(""), ENCODING_UTF8, setSensor(WEN_GB2312), NOT_WRITTEN},
        {"GB2312 of its own and UTF-8 set", moduleFile(" id=\"" + ZHONG_WEN_GB2312 + "\""), ENCODING_UTF8,
         setSensor(ZHONG_UTF8), NOT_WRITTEN},
        {"UTF-8 of its own and GB2312 set under the legacy code", moduleFile(" id=\"" + WEN_UTF8 + "\""),
         ENCODING_GB2312, setSensor(WEN_GB2312), NOT_WRITTEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("moduleConfig.xml");
        XmlConfigureTool tool;
        const int closed = updateWith(tool, c.file, c.code, c.edit);
        if (c.written == NOT_WRITTEN) {
            EXPECT_EQ(0, closed);
            EXPECT_EQ(NO_LABEL, tool.getFailureReason());
            continue;
        }
        ASSERT_EQ(1, closed);
        EXPECT_EQ("<Configure name=\"HardwareConfig\">\n" + std::string(c.written) + "</Configure>\n", readBytes(file));
    }
}

// Code 1 opens files in GB2312 or ISO-8859-1 holding their bytes as they
// stand. Read as UTF-8, a value whose last byte is a lead byte (B5 CF, the
// last byte a lead of two; BA F3, of four; E9, of three) would take the
// closing quote or the '<' after it into the value.
TEST_F(XmlConfigureToolTest, LegacyFilesOpenWithCodeOneByteForByte)
{
    const struct
    {
        const char* label;
        std::string value; // as the file spells it
        std::string held;  // as the tool holds it
        std::string utf8;  // as the label decodes the file's spelling
    } cases[] = {
        {"gb2312", "\xB5\xCF", "\xB5\xCF", "\xE8\xBF\xAA"},
        {"gb2312", "\xBA\xF3", "\xBA\xF3", "\xE5\x90\x8E"},
        {"gb2312", "\xC7\xB0\xC3\xC5 &amp; \xBA\xF3\xC3\xC5", "\xC7\xB0\xC3\xC5 & \xBA\xF3\xC3\xC5",
         "\xE5\x89\x8D\xE9\x97\xA8 &amp; \xE5\x90\x8E\xE9\x97\xA8"},
        {"ISO-8859-1", "Caf\xE9", "Caf\xE9", "Caf\xC3\xA9"},
        {"ISO-8859-1", "Gr\xFC\xDF", "Gr\xFC\xDF", "Gr\xC3\xBC\xC3\x9F"},
    };
    // The value in an attribute followed by another, and as element text.
    const auto file = [](const std::string& label, const std::string& value, const std::string& added) {
        return "<?xml version=\"1.0\" encoding=\"" + label + "\" ?>\n<Configure name=\"HardwareConfig\">\n"
               "\t<Configure name=\"QAR540\" title=\"" + value + "\" alias=\"x\"" + added + ">" + value +
               "</Configure>\n</Configure>\n";
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        XmlConfigureTool tool;
        const Edit checkAndEdit = [&c](XmlConfigureTool& opened) {
            EXPECT_EQ(c.held, moduleProperty(opened, "title"));
            EXPECT_EQ("x", moduleProperty(opened, "alias"));
            setModuleProperty(opened, "sensor", "ascii");
        };
        ASSERT_EQ(1, updateWith(tool, file(c.label, c.value, ""), ENCODING_UTF8, checkAndEdit));
        const std::string written = readBytes(path("moduleConfig.xml"));
        EXPECT_EQ(file(c.label, c.value, " sensor=\"ascii\""), written);
        EXPECT_EQ(file(c.label, c.utf8, " sensor=\"ascii\""), decodedByItsLabel(written));
    }
    // A value without quotes, which XML does not allow, gets them.
    XmlConfigureTool tool;
    ASSERT_EQ(1, updateWith(tool, "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Configure name=\xB5\xE7 />\n",
                            ENCODING_UTF8, nullptr));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Configure name=\"\xB5\xE7\" />\n",
              readBytes(path("moduleConfig.xml")));
}

// Every character of a file is held in the file's own charset, whether the
// file spells it as bytes or as a character reference: under a label that
// names a legacy charset the file's bytes are held as they stand and a
// reference above 0x7F as that charset's bytes for its character, so that a
// value is what the file says in its label (iconv(1) on the held bytes reads
// as xmllint(1) reads the file), and it is written back so.
TEST_F(XmlConfigureToolTest, ReferencesAreHeldInTheCharsetOfTheFilesLabel)
{
    const struct
    {
        const char* label;
        std::string value; // as the file spells it
        std::string held;  // in the label's charset
    } cases[] = {
        {"gb2312", "A&#x4E2D;", "A\xD6\xD0"},
        // C3 B3 (U+8D38 in GB2312) happens to be UTF-8 too.
        {"gb2312", "\xC3\xB3&#x4E2D;", "\xC3\xB3\xD6\xD0"},
        // CF is a lead byte of UTF-8.
        {"gb2312", "\xB5\xCF&#x4E2D;\xB5\xCF", "\xB5\xCF\xD6\xD0\xB5\xCF"},
        {"gb2312", "&#xE9;&#233;", "\xA8\xA6\xA8\xA6"},
        {"GBK", "\xC3\xB3&#x4E02;&#x20AC;", "\xC3\xB3\x81\x40\x80"},
        {"iso-8859-1", "Caf&#xE9;", "Caf\xE9"},
        {"iso-8859-1", "\xC3\xA9&#xE9;", "\xC3\xA9\xE9"},
        {"ISO-8859-1", "&#xFF;&#x80;x\xE9", "\xFF\x80x\xE9"},
        // Nothing but references, each of whose low byte is white space
        // (LF VT, TAB, space, CR VT): an element text of them is no blank.
        {"gb2312", "&#x4E0A;&#x4E0B;", "\xC9\xCF\xCF\xC2"},
        {"gb2312", "&#19977;", "\xC8\xFD"},
        {"windows-1252", "&#x2020;", "\x86"},
        {"GB18030", "&#39181;&#16139;", "\xF7\xD0\x82\x32\x8E\x32"},
    };
    // The value in an attribute followed by another, and as element text.
    const auto file = [](const std::string& label, const std::string& value) {
        return "<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n<Configure name=\"HardwareConfig\">\n"
               "\t<Configure name=\"QAR540\" note=\"" + value + "\" alias=\"x\">" + value +
               "</Configure>\n\t<Configure name=\"B\" />\n</Configure>\n";
    };
    const std::string note = "/Configure/Configure[@name=\"QAR540\"]/@note";
    const std::string text = "/Configure/Configure[@name=\"QAR540\"]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + (", " + testing::PrintToString(c.value)));
        const std::string original = path("original.xml");
        writeBytes(original, file(c.label, c.value));
        const XmllintRun meant = readWithXmllint(original, note);
        ASSERT_TRUE(meant.ok);
        EXPECT_EQ(meant.out, runIconv(c.label, "UTF-8", c.held).out);
        XmlConfigureTool tool;
        const Edit checkAndEdit = [&c](XmlConfigureTool& opened) {
            EXPECT_EQ(c.held, moduleProperty(opened, "note"));
            EXPECT_EQ("x", moduleProperty(opened, "alias"));
            setModuleProperty(opened, "sensor", "ascii");
        };
        ASSERT_EQ(1, updateWith(tool, file(c.label, c.value), ENCODING_UTF8, checkAndEdit))
            << tool.getFailureReason();
        const std::string written = path("moduleConfig.xml");
        EXPECT_NE(std::string::npos, readBytes(written).find("encoding=\"" + std::string(c.label) + "\""));
        EXPECT_EQ(meant.out, readWithXmllint(written, note).out);
        EXPECT_EQ(readWithXmllint(original, text).out, readWithXmllint(written, text).out);
        EXPECT_EQ("ascii", readWithXmllint(written, "/Configure/Configure/@sensor").out);
        // The legacy code holds the same bytes.
        XmlConfigureTool legacy;
        ASSERT_EQ(1, legacy.loadText(file(c.label, c.value), ENCODING_GB2312));
        EXPECT_EQ(c.held, moduleProperty(legacy, "note"));
    }
    // A reference beside a value of the file's own bytes that equal its
    // character in UTF-8 (C3 BF, U+00FF in UTF-8): each is written as the file
    // said it, when the other is changed.
    XmlConfigureTool tool;
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
    ASSERT_EQ(1, updateWith(tool,
                            latin1 + "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"A\" a1=\"&#xFF;\" />\n"
                                     "\t<Configure name=\"QAR540\" a1=\"\xC3\xBF\" />\n</Configure>\n",
                            ENCODING_UTF8, [](XmlConfigureTool& opened) { setModuleProperty(opened, "a1", "x"); }));
    EXPECT_EQ("\xC3\xBF", readWithXmllint(path("moduleConfig.xml"), "/Configure/Configure[@name=\"A\"]/@a1").out);
}

// Where no reading holds a reference as the file says, no value is held as
// another character: the file does not open, and says why.
// - A reference the library reads with another extent or other digits than
//   XML spells (it goes on to the next ';', wherever that stands), one that
//   names no character, and one in the declaration are refused under every
//   label, however the library's sum of the digits wraps (to U+00E9 and ')'
//   here, on either build).
// - Where the file's own charset cannot hold what a reference names, or its
//   label names no charset a file can be read in, a file with bytes above
//   0x7F of its own does not open (an ASCII file is held as UTF-8 instead).
// - A reference whose bytes the bytes beside it would join into other
//   characters of the charset is refused.
// - A file whose label (or the lack of one, or a byte-order mark) says UTF-8
//   but whose bytes are not is read byte for byte, which would keep one byte
//   of a reference above 0x7F.
TEST_F(XmlConfigureToolTest, AReferenceNoCharsetOfTheFileHoldsRefusesTheOpen)
{
    const std::string MISSPELT = "a character reference is not spelt as XML spells one";
    const std::string NO_CHARACTER = "a character reference names no character";
    const std::string IN_DECLARATION = "its declaration holds a character reference";
    const std::string CUT = "a character reference above 0x7F would be held as a byte it does not name";
    const std::string NO_CHARSET = "its declaration names no charset a file can be read in";
    const std::string LACKING = "a character reference names a character that its declared charset does not have";
    const std::string JOINS = "a character reference would read back as other characters with the bytes beside it";
    const std::string DI = "\xB5\xCF"; // U+8FEA in GB2312
    const auto declared = [](const std::string& label) {
        return "<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n";
    };
    const auto relation = [](const std::string& attributes) {
        return "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"Common\">\n\t\t<ConfigItem" + attributes +
               " />\n\t</Configure>\n</Configure>\n";
    };
    const struct
    {
        const char* name;
        std::string file;
        uint32_t code;
        std::string reason;
    } cases[] = {
        // Read up to the next ';': the quote and the next attribute go into the value.
        {"a reference without its ';'",
         declared("gb2312") + relation(" srcPath=\"common/&#x4E2D\" note=\"&#x4E2D;.ini\" dstPath=\"/a\""),
         ENCODING_UTF8, MISSPELT},
        {"a reference without its ';', UTF-8",
         declared("utf-8") + moduleFile(" note=\"&#x4E2D\" parameters=\"(zoom=&#x41;)\""), ENCODING_UTF8,
         MISSPELT},
        {"a reference without its ';', no declaration", moduleFile(" note=\"&#x41 x;\""), ENCODING_UTF8, MISSPELT},
        {"a reference without its ';', legacy code", declared("gb2312") + moduleFile(" a=\"" + DI + "&#x4E2D&#x6587;\""),
         ENCODING_GB2312, MISSPELT},
        {"a second 'x' among the digits", declared("gb2312") + moduleFile(" a=\"" + DI + "&#xE9x4E2D;\""),
         ENCODING_UTF8, MISSPELT},
        {"a second '#' among the digits", declared("gb2312") + moduleFile(" b=\"&#12#20013;\""), ENCODING_UTF8,
         MISSPELT},
        {"no digits", declared("iso-8859-1") + moduleFile(" b=\"a&#x;b\""), ENCODING_UTF8, MISSPELT},
        {"in element text", declared("utf-8") + "<Configure name=\"a\">&#x41 x;</Configure>\n", ENCODING_UTF8,
         MISSPELT},
        // Nothing a reading can hold.
        {"a reference to 0", declared("gb2312") + relation(" srcPath=\"a.ini&#0;.bak\" dstPath=\"/a\""),
         ENCODING_UTF8, NO_CHARACTER},
        {"a reference to 0, UTF-8", declared("utf-8") + moduleFile(" r=\"a&#0;b\""), ENCODING_UTF8, NO_CHARACTER},
        {"a surrogate, UTF-8", declared("utf-8") + moduleFile(" note=\"&#xD800;\""), ENCODING_UTF8, NO_CHARACTER},
        {"a surrogate without declaration", moduleFile(" sensor=\"&#xDFFF;\""), ENCODING_UTF8, NO_CHARACTER},
        {"a surrogate, GB2312", declared("gb2312") + moduleFile(" note=\"&#55296;\""), ENCODING_UTF8, NO_CHARACTER},
        {"hex digits that wrap to U+00E9", declared("utf-8") + moduleFile(" r=\"caf&#x1000000E9;x\""),
         ENCODING_UTF8, NO_CHARACTER},
        {"hex digits that wrap to ')'", declared("gb2312") + moduleFile(" r=\"&#x100000029;\""), ENCODING_UTF8,
         NO_CHARACTER},
        {"decimal digits that wrap to ')' in 32 bits", moduleFile(" r=\"&#4294967337;\""), ENCODING_UTF8,
         NO_CHARACTER},
        {"just above U+10FFFF", moduleFile(" r=\"&#x110000;\""), ENCODING_GB2312, NO_CHARACTER},
        // The library would read the label with the reference cut to a byte ('K' here).
        {"a reference in the label", declared("GB&#x4E4B;") + moduleFile(" note=\"" + DI + "&#x4E2D;\""),
         ENCODING_UTF8, IN_DECLARATION},
        {"an ASCII reference in the label", declared("gb&#50;312") + moduleFile(""), ENCODING_UTF8, IN_DECLARATION},
        // Characters the file's charset does not have.
        {"a character ISO-8859-1 lacks", declared("iso-8859-1") + moduleFile(" note=\"caf\xE9&#x4E2D;\""),
         ENCODING_UTF8, LACKING},
        {"in element text, ISO-8859-1", declared("iso-8859-1") + "<Configure name=\"a\">caf\xE9&#8364;</Configure>\n",
         ENCODING_UTF8, LACKING},
        {"a character GB2312 lacks", declared("gb2312") + moduleFile(" note=\"\xD6\xD0&#xC0;\""), ENCODING_UTF8,
         LACKING},
        // Labels that name no charset a file can be read in.
        {"a charset iconv does not know", declared("x-none") + moduleFile(" note=\"\xE9&#xE9;\""), ENCODING_UTF8,
         NO_CHARSET},
        {"a label with an iconv option", declared("gb2312//TRANSLIT") + moduleFile(" note=\"" + DI + "&#x4E2D;\""),
         ENCODING_UTF8, NO_CHARSET},
        {"UTF-16", declared("utf-16") + moduleFile(" note=\"\xE9&#x4E2D;\""), ENCODING_UTF8, NO_CHARSET},
        {"UTF-32", declared("UTF-32") + moduleFile(" note=\"\xE9&#x4E2D;\""), ENCODING_UTF8, NO_CHARSET},
        {"UTF-7", declared("UTF-7") + moduleFile(" note=\"\xE9&#x4E2D;\""), ENCODING_UTF8, NO_CHARSET},
        {"a stateful charset", declared("ISO-2022-JP") + moduleFile(" note=\"\xE9&#x4E2D;\""), ENCODING_UTF8,
         NO_CHARSET},
        // A damaged character around a reference: D6 D6 and D0 D0, B0 D6.
        {"a lead byte before and a byte after", declared("gb2312") + moduleFile(" note=\"\xD6&#x4E2D;\xD0\""),
         ENCODING_UTF8, JOINS},
        {"a lead byte before", declared("gb2312") + moduleFile(" note=\"\xB0&#x4E2D;\""), ENCODING_UTF8, JOINS},
        {"a lead byte before, in element text", declared("GBK") + "<Configure name=\"a\">\xB0&#x4E2D;</Configure>\n",
         ENCODING_UTF8, JOINS},
        // Bytes that are not UTF-8 in a text that says it is.
        {"GB2312 bytes without declaration", moduleFile(" note=\"\xB5\xCF&#x4E2D;\""), ENCODING_UTF8, CUT},
        {"GB2312 bytes labelled utf-8", declared("utf-8") + moduleFile(" note=\"\xB5\xCF&#xE9;\""), ENCODING_UTF8,
         CUT},
        {"GB2312 bytes behind a byte-order mark", BOM + declared("gb2312") + moduleFile(" n=\"\xB5\xCF&#x4E2D;\""),
         ENCODING_UTF8, CUT},
        {"under the legacy code without declaration", moduleFile(" sensor=\"&#x4E2D;\""), ENCODING_GB2312, CUT},
        {"behind a stylesheet instruction",
         declared("utf-8") + "<?xml-stylesheet href=\"s.xsl\"?>\n" + moduleFile(" sensor=\"\xB5\xCF&#x4E2D;\""),
         ENCODING_UTF8, CUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("moduleConfig.xml"), c.file);
        XmlConfigureTool tool;
        EXPECT_EQ(0, tool.open(path("moduleConfig.xml"), c.code, XmlConfigureTool::MODE_UPDATE));
        EXPECT_EQ(c.reason, tool.getFailureReason());
        EXPECT_EQ(0, tool.loadText(c.file, c.code));
        EXPECT_EQ(c.file, readBytes(path("moduleConfig.xml")));
    }
}

// Tools that keep a file 7-bit spell every other character as a reference,
// whatever the file's label, and an ASCII text reads the same in UTF-8,
// which has every character. Where the label's charset lacks a character
// that one of its references names (or the label names no charset a file can
// be read in), the whole text is held as UTF-8 and written under a utf-8
// label, with the same meaning to strict readers; where the charset has
// them all, its own bytes are held and written under the file's label. An
// element text of references is held as a value is.
TEST_F(XmlConfigureToolTest, AnAsciiFileWhoseCharsetLacksACharacterIsHeldAsUtf8)
{
    const struct
    {
        const char* label;
        std::string value; // as the file spells it
        std::string held;
        const char* written; // the written file's label
    } cases[] = {
        {"us-ascii", "&#25668;&#20687;&#26426;", "\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA", "utf-8"},
        {"gb2312", "&#xA9; 2026", "\xC2\xA9 2026", "utf-8"},
        {"gb2312", "a&#160;b", "a\xC2\xA0" "b", "utf-8"},
        {"GB2312", "&#x20AC;5", "\xE2\x82\xAC" "5", "utf-8"},
        // One character the charset lacks: every reference is held as UTF-8.
        {"gb2312", "&#x4E2D;&#xA9;", "\xE4\xB8\xAD\xC2\xA9", "utf-8"},
        {"x-none", "&#xE9;", "\xC3\xA9", "utf-8"},
        {"utf-16", "&#xE9;", "\xC3\xA9", "utf-8"},
        // The charset has them all.
        {"gb2312", "&#x4E2D;", "\xD6\xD0", "gb2312"},
        {"iso-8859-1", "caf&#xE9;", "caf\xE9", "iso-8859-1"},
    };
    const auto file = [](const std::string& label, const std::string& value) {
        return "<?xml version='1.0' encoding='" + label + "'?>\n<Configure name=\"HardwareConfig\">\n"
               "\t<Configure name=\"QAR540\" note=\"" + value + "\">" + value + "</Configure>\n</Configure>\n";
    };
    const std::string note = "/Configure/Configure[@name=\"QAR540\"]/@note";
    const std::string text = "/Configure/Configure[@name=\"QAR540\"]";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + (", " + c.value));
        const std::string original = path("original.xml");
        writeBytes(original, file(c.label, c.value));
        XmlConfigureTool tool;
        const Edit checkAndEdit = [&c](XmlConfigureTool& opened) {
            EXPECT_EQ(c.held, moduleProperty(opened, "note"));
            EXPECT_EQ(std::string(c.written) == "utf-8", opened.isUtf8());
            setModuleProperty(opened, "sensor", "ascii");
        };
        ASSERT_EQ(1, updateWith(tool, file(c.label, c.value), ENCODING_UTF8, checkAndEdit))
            << tool.getFailureReason();
        const std::string written = path("moduleConfig.xml");
        EXPECT_NE(std::string::npos, readBytes(written).find("encoding=\"" + std::string(c.written) + "\""));
        // What strict readers read: the held bytes in the written label's
        // charset, and what they read of the file as it was, where they can.
        const XmllintRun writtenNote = readWithXmllint(written, note);
        ASSERT_TRUE(writtenNote.ok);
        EXPECT_EQ(runIconv(c.written, "UTF-8", c.held).out, writtenNote.out);
        EXPECT_EQ(writtenNote.out, readWithXmllint(written, text).out);
        const XmllintRun originalNote = readWithXmllint(original, note);
        if (originalNote.ok) {
            EXPECT_EQ(originalNote.out, writtenNote.out);
        }
        // The legacy code holds the same bytes.
        XmlConfigureTool legacy;
        ASSERT_EQ(1, legacy.loadText(file(c.label, c.value), ENCODING_GB2312));
        EXPECT_EQ(c.held, moduleProperty(legacy, "note"));
    }
}

// Quoted in a comment, a CDATA section or an instruction a reference is
// text that no reading decodes: it changes nothing in how a file is read.
// XML has no "&#X" reference.
TEST_F(XmlConfigureToolTest, QuotedReferencesLeaveALegacyFileReadByteForByte)
{
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";
    const std::string gb2312 = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n";
    // Three children, two of them with values that end in a lead byte of UTF-8.
    const auto children = [](const std::string& label, const std::string& quoted) {
        return "<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n" + quoted +
               "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"QAR540\" title=\"caf\xE9\" />\n"
               "\t<Configure name=\"B\" title=\"\xB5\xCF&amp;x\" />\n\t<Configure name=\"C\" />\n</Configure>\n";
    };
    const char* const quotes[] = {
        "<!-- &#233; -->\n",
        "<!-- &#X4E2D; -->\n",
        "<?xml-stylesheet href=\"&#233;\"?>\n",
        "",
    };
    for (const std::string label : {"iso-8859-1", "gb2312"}) {
        for (const char* quoted : quotes) {
            SCOPED_TRACE(label + ", " + testing::PrintToString(quoted));
            XmlConfigureTool tool;
            writeBytes(path("moduleConfig.xml"), children(label, quoted));
            ASSERT_EQ(1, tool.open(path("moduleConfig.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE))
                << tool.getFailureReason();
            XmlConfigureNodeList nodes;
            EXPECT_EQ(1, tool.getAllConfigNodeList(nodes));
            ASSERT_EQ(3u, nodes.size());
            EXPECT_EQ("caf\xE9", moduleProperty(tool, "title"));
            std::string title;
            EXPECT_EQ(1, nodes[1]->getProperty("title", title));
            EXPECT_EQ("\xB5\xCF&x", title);
        }
    }
    // A CDATA section in element text, written back as it was.
    const std::string cdata = latin1 + moduleFile(" title=\"caf\xE9\"") + "<!-- <![CDATA[&#233;]]> -->\n";
    const std::string withSection = gb2312 + "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"QAR540\" "
                                             "title=\"\xB5\xCF\"><![CDATA[&#233;]]></Configure>\n</Configure>\n";
    for (const std::string& file : {cdata, withSection}) {
        SCOPED_TRACE(testing::PrintToString(file));
        XmlConfigureTool tool;
        ASSERT_EQ(1, updateWith(tool, file, ENCODING_UTF8, setSensor("ascii")));
        const std::string written = readBytes(path("moduleConfig.xml"));
        EXPECT_NE(std::string::npos, written.find("&#233;"));
        EXPECT_NE(std::string::npos, written.find(" sensor=\"ascii\""));
    }
}

// The UTF-8 reading skips U+FEFF, U+FFFE and U+FFFF where it skips white
// space, the library drops an '&' that begins no entity, and it stops at
// text after the root: a document read so holds less than its file says,
// and is never written back in its place. It opens, for reading.
TEST_F(XmlConfigureToolTest, AFileTheReadingLeftBytesOutOfIsNotWritten)
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const std::string gb2312 = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n";
    const auto withText = [](const std::string& declaration, const std::string& text) {
        return declaration + "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"QAR540\">" + text +
               "</Configure>\n</Configure>\n";
    };
    const std::string LEFT_OUT = "its reading left out bytes of the file";
    const std::string ENDED_EARLY = "a processing instruction was read as ending at a '>' before its \"?>\"";
    const std::string CDATA_INSIDE = "a CDATA section was read as ending inside a character";
    const auto declared = [](const std::string& label) {
        return "<?xml version=\"1.0\" encoding=\"" + label + "\"?>\n";
    };
    const struct
    {
        const char* name;
        std::string file;
        std::string reason;
    } cases[] = {
        {"element text that begins with U+FEFF", withText(utf8, BOM + "x"), LEFT_OUT},
        {"element text that begins with U+FFFF", withText(utf8, "\xEF\xBF\xBFx"), LEFT_OUT},
        {"a lone ampersand", utf8 + moduleFile(" note=\"AT&T\""), LEFT_OUT},
        {"text after the root", utf8 + moduleFile("") + "stray\n<!-- lost -->\n", LEFT_OUT},
        // The library reads up to a NUL byte.
        {"a node after a NUL byte", utf8 + moduleFile("") + std::string(1, '\0') + "<Configure name=\"B\" />\n",
         LEFT_OUT},
        {"NUL padding, then a byte", utf8 + moduleFile("") + std::string(8, '\0') + "x", LEFT_OUT},
        // XML ends an instruction at "?>", the library at its first '>'.
        {"an instruction holding '>'", withText(utf8, "<?pi a>b?>"), ENDED_EARLY},
        // The library ends a CDATA section at the first "]]>", here inside a
        // character whose second byte is ']': A4 5D in Big5, 81 5D in GBK
        // and GB18030, 83 5D in Shift_JIS; then "]>" and the end.
        {"a CDATA section in Big5", withText(declared("big5"), "<![CDATA[\xA4]]>]]>"), CDATA_INSIDE},
        {"a CDATA section in GBK", withText(declared("GBK"), "<![CDATA[\x81]]>]]>"), CDATA_INSIDE},
        {"a CDATA section in GB18030", withText(declared("GB18030"), "<![CDATA[\x81]]>]]>"), CDATA_INSIDE},
        {"a CDATA section in Shift_JIS", withText(declared("Shift_JIS"), "<![CDATA[\x83]]>]]>"), CDATA_INSIDE},
        {"an instruction holding '>' after the root", utf8 + moduleFile("") + "<?pi a>b?>\n", ENDED_EARLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlConfigureTool tool;
        EXPECT_EQ(0, updateWith(tool, c.file, ENCODING_UTF8, setSensor("ascii")));
        EXPECT_EQ(c.reason, tool.getFailureReason());
        XmlConfigureTool reader;
        EXPECT_EQ(1, reader.open(path("moduleConfig.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_READ));
    }
    // Before the root, the rest of such an instruction is text where no
    // text may stand: the file does not open.
    writeBytes(path("moduleConfig.xml"), utf8 + "<?pi a>b?>\n" + moduleFile(""));
    XmlConfigureTool early;
    EXPECT_EQ(0, early.open(path("moduleConfig.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_READ));
    // NUL padding after the text is nothing of it, and goes.
    XmlConfigureTool padded;
    ASSERT_EQ(1, updateWith(padded, utf8 + moduleFile("") + std::string(20, '\0'), ENCODING_UTF8, nullptr));
    EXPECT_EQ(GOOD_PRINTED.substr(0, GOOD_PRINTED.find('\n') + 1) +
                  "<Configure name=\"HardwareConfig\">\n\t<Configure name=\"QAR540\" />\n</Configure>\n",
              readBytes(path("moduleConfig.xml")));
    // Under a legacy label the bytes of U+FEFF in UTF-8 are characters of
    // the file's charset (EF BB BF E4 B8 AD: three in GB2312), held and
    // written as they stand.
    XmlConfigureTool legacy;
    ASSERT_EQ(1, updateWith(legacy, withText(gb2312, BOM + ZHONG_UTF8), ENCODING_UTF8, setSensor("ascii")));
    EXPECT_EQ(readWithXmllint(path("moduleConfig.xml"), "/Configure/Configure").out,
              runIconv("gb2312", "UTF-8", BOM + ZHONG_UTF8).out);
    // In a value the reading keeps them.
    XmlConfigureTool tool;
    const std::string kept = utf8 + moduleFile(" note=\"" + BOM + "x\xEF\xBF\xBDy\"");
    ASSERT_EQ(1, updateWith(tool, kept, ENCODING_UTF8, setSensor("ascii")));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Configure name=\"HardwareConfig\">\n"
              "\t<Configure name=\"QAR540\" note=\"" + BOM + "x\xEF\xBF\xBDy\" sensor=\"ascii\" />\n</Configure>\n",
              readBytes(path("moduleConfig.xml")));
    // A CDATA section that ends after a character whose second byte is ']'
    // ends where the library ends it, and is written back.
    for (const std::string label : {"big5", "GBK"}) {
        SCOPED_TRACE(label);
        XmlConfigureTool section;
        const std::string character = label == "big5" ? "\xA4]" : "\x81]";
        ASSERT_EQ(1, updateWith(section, withText(declared(label), "<![CDATA[" + character + "]]>"), ENCODING_UTF8,
                                setSensor("ascii")))
            << section.getFailureReason();
        EXPECT_EQ(runIconv(label, "UTF-8", character).out,
                  readWithXmllint(path("moduleConfig.xml"), "normalize-space(/Configure/Configure)").out);
    }
}

// The XML library reads more than XML allows and prints some of it so that
// strict readers refuse the file: such a text is not written.
TEST_F(XmlConfigureToolTest, AWriteBackThatStrictReadersRefuseIsNotWritten)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const std::string body = "<Configure name=\"HardwareConfig\">\n<Configure name=\"QAR540\" />\n</Configure>\n";
    const std::string instruction = INSTRUCTION_AS_DECLARATION;
    const struct
    {
        const char* name;
        std::string file;
        Edit edit;
        std::string reason;
    } cases[] = {
        // Taken for declarations, printed as "<?xml ?>" without their text.
        {"a stylesheet instruction after the declaration",
         declaration + "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\n" + body, nullptr, instruction},
        {"a stylesheet instruction without declaration", "<?xml-stylesheet href=\"s.xsl\"?>\n" + body, nullptr,
         instruction},
        {"a model instruction after the declaration",
         declaration + "<?xml-model version=\"1.0\" href=\"m.rng\"?>\n" + body, nullptr, instruction},
        // Declarations proper that strict readers refuse: two contradictory
        // labels, and one without a version.
        {"a second declaration", declaration + "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n" + body, nullptr,
         NOT_XML_DECLARATIONS},
        {"an empty declaration", "<?xml?>\n" + body, nullptr, NOT_XML_DECLARATIONS},
        {"a lone stylesheet instruction with a version",
         "<?xml-stylesheet version=\"1.0\" href=\"style.xsl\"?>\n" + body, nullptr, instruction},
        {"a lone model instruction with a version", "<?xml-model version=\"1.0\" href=\"m.rng\"?>\n" + body,
         nullptr, instruction},
        {"a declaration inside an element", "<Configure name=\"HardwareConfig\"><?xml version=\"1.0\"?></Configure>\n",
         nullptr, NOT_XML_DECLARATIONS},
        // Printed as character references XML does not allow.
        {"a control character set", declaration + body, setSensor("A\x1B" "A"), NOT_XML_CHARACTERS},
        {"a control character read from a reference", declaration + "<Configure name=\"a&#x1;\" />\n", nullptr,
         NOT_XML_CHARACTERS},
        {"a control character in a comment", declaration + "<!-- \x01 -->\n" + body, nullptr, NOT_XML_CHARACTERS},
        // Well-formed UTF-8, but no XML characters.
        {"U+FFFF set", declaration + body, setSensor("\xEF\xBF\xBF"), NOT_XML_CHARACTERS},
        {"U+FFFE read", declaration + "<Configure name=\"\xEF\xBF\xBE\" />\n", nullptr, NOT_XML_CHARACTERS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlConfigureTool tool;
        EXPECT_EQ(0, updateWith(tool, c.file, ENCODING_UTF8, c.edit));
        EXPECT_EQ(c.reason, tool.getFailureReason());
    }
    // TAB, LF and CR are XML characters: written as references, read back.
    XmlConfigureTool tool;
    ASSERT_EQ(1, updateWith(tool, declaration + body, ENCODING_UTF8, setSensor("\t\n\r")));
    XmlConfigureTool again;
    ASSERT_EQ(1, again.open(path("moduleConfig.xml"), ENCODING_UTF8, XmlConfigureTool::MODE_READ));
    EXPECT_EQ("\t\n\r", moduleProperty(again, "sensor"));
    // XML has no "&#X" reference: quoted in a comment it is plain text.
    XmlConfigureTool quoted;
    ASSERT_EQ(1, updateWith(quoted, declaration + "<!-- &#X1B; -->\n" + body, ENCODING_UTF8, setSensor("ascii")))
        << quoted.getFailureReason();
}

TEST_F(XmlConfigureToolTest, AWriteBackThatWouldNotOpenAgainIsNotWritten)
{
    const struct
    {
        const char* name;
        std::string file;
        uint32_t code;
        Edit edit;
        std::string reason;
    } cases[] = {
        // B5 E7 in GB2312; read as UTF-8, E7 would take the closing quote.
        // Here and in the next case the label step refuses first: "utf-8"
        // does not describe the byte, and the read-back is the check behind it.
        {"legacy bytes set in a file labelled utf-8", GOOD, ENCODING_GB2312, setSensor("\xB5\xE7"), NO_LABEL},
        // Accepted without quotes, written back between quotes.
        {"an unquoted value with a byte of 0x80 or above",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configure name=\xE7></Configure>\n", ENCODING_UTF8, nullptr,
         NO_LABEL},
        // The declaration is printed without its entities.
        {"a declaration whose encoding holds entities",
         "<?xml version=\"1.0\" encoding=\"&quot;&gt;\"?>\n<Configure name=\"" + ZHONG_WEN_GB2312 + "\" />\n",
         ENCODING_UTF8, nullptr, NOT_READ_BACK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("moduleConfig.xml");
        XmlConfigureTool tool;
        EXPECT_EQ(0, updateWith(tool, c.file, c.code, c.edit));
        EXPECT_EQ(c.reason, tool.getFailureReason());
        EXPECT_EQ(0, tool.close()); // still open: a close that fails may be tried again
        EXPECT_EQ(c.reason, tool.getFailureReason());
        EXPECT_EQ(c.file, readBytes(file));
        EXPECT_EQ(std::set<std::string>{"moduleConfig.xml"}, listDirectory(m_dir.path()));
        // The old file opens as it did.
        XmlConfigureTool again;
        EXPECT_EQ(1, again.open(file, c.code, XmlConfigureTool::MODE_READ));
        EXPECT_EQ(1, again.close());
    }
}
} // namespace

TEST_F(XmlConfigureToolTest, TellsWhetherTheTextDeclaredUtf8)
{
    const struct
    {
        const char* declaration;
        bool utf8;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF8\"?>", true},
        {"<?xml version=\"1.0\"?>", true},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration);
        const std::string file = path("declared.xml");
        writeBytes(file, std::string(c.declaration) + "<Configure name=\"\"/>");
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(file, ENCODING_UTF8, XmlConfigureTool::MODE_READ));
        EXPECT_EQ(c.utf8, tool.isUtf8());
    }
}
