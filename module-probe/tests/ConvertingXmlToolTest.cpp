#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleConfigText.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "XmllintTool.h"
#include "core/KwVariant.h"
#include "device/module_config_reader.h"
#include "xml/XmlConfigureTool.h"

// Corvane's converting configuration tool (the framework's tool built with
// KwVariant::convertingXmlTool) on module configurations in GB2312, GBK,
// GB18030, in UTF-8 and without declaration, checked against iconv(1) and
// xmllint(1).

namespace
{
const std::string ZHONGWEN = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const std::string CAFE = "caf\xC3\xA9";                  // café, whose bytes are GB2312 too
const std::string EURO = "\xE2\x82\xAC";                 // €, which GB2312 lacks
const std::string E_ACUTE = "\xC3\xA9";                  // é, which GB2312 has
// Characters whose GBK and GB18030 bytes are other characters in GB2312 (A1 A4
// is U+30FB there, A1 AA U+2015), and one that GB2312 lacks (GBK 81 40).
const std::string MIDDLE_DOT = "\xC2\xB7";    // ·
const std::string EM_DASH = "\xE2\x80\x94";  // —
const std::string U4E02 = "\xE4\xB8\x82";    // 丂
const std::string GBK_NAME = MIDDLE_DOT + EM_DASH + U4E02 + ZHONGWEN;
const std::string GRINNING = "\xF0\x9F\x98\x80"; // 😀, which only GB18030 has of these
const std::string CODE_NODE_NAME = "/Configure/Configure[1]/Configure[1]/@name"; // as xmllint finds it

/// A module configuration whose code node and module carry the given name.
std::string configNamed(const std::string& encoding, const std::string& name)
{
    return moduleConfigText(encoding, {{"H1A2B3," + name, {{name, "(Note=" + name + ")"}}}},
                            {{name, "16", "(Label=" + name + ")"}});
}

class ConvertingXmlToolTest : public testing::Test
{
protected:
    void write(const std::string& text) const { writeBytes(m_strPath, text); }
    std::string read() const { return readBytes(m_strPath); }

    /// The names of the model node's children as the tool holds them.
    std::vector<std::string> codeNodeNames(const XmlConfigureTool& tool) const
    {
        std::vector<std::string> names;
        SafePointer<XmlConfigureNode> model;
        XmlConfigureNodeList children;
        if (tool.getConfigNode("QAR540", model) == 0 || model->getAllConfigNodeList(children) == 0)
            return names;
        for (const SafePointer<XmlConfigureNode>& child : children) {
            std::string name;
            child->getNodeName(name);
            names.push_back(name);
        }
        return names;
    }

    ScopedTempDir m_folder;
    const std::string m_strPath = m_folder.file("moduleConfig.xml");
};
} // namespace

TEST(ConvertingXmlTool, IsTheToolCorvaneIsBuiltWith)
{
    EXPECT_TRUE(KwVariant::convertingXmlTool);
}

TEST_F(ConvertingXmlToolTest, AGb2312FileIsHeldAsUtf8AndWrittenBackAsUtf8)
{
    const std::string gb2312 = inGb2312(configNamed("gb2312", ZHONGWEN));
    ASSERT_FALSE(gb2312.empty());
    write(gb2312);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
    EXPECT_EQ(ENCODING_UTF8, tool.getEncoding());
    EXPECT_EQ(std::vector<std::string>{"H1A2B3," + ZHONGWEN}, codeNodeNames(tool));
    ASSERT_EQ(1, tool.close());
    // iconv(1)'s UTF-8 of the file, declaring what it now is.
    std::string expected = fromGb2312(gb2312);
    expected.replace(0, declarationLine("gb2312").size(), declarationLine("utf-8"));
    EXPECT_EQ(expected, read());
    EXPECT_EQ(configNamed("utf-8", ZHONGWEN), read());
}

TEST_F(ConvertingXmlToolTest, AUtf8FileAndAnAsciiFileWithoutDeclarationAreLoadedUnconverted)
{
    for (const std::string& text : {configNamed("utf-8", ZHONGWEN + CAFE), configNamed("", "plain")}) {
        SCOPED_TRACE(text);
        write(text);
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
        ASSERT_EQ(1, tool.close());
        EXPECT_EQ(text, read());
    }
}

// A text of ASCII alone is the same in every charset its label may name,
// and GBK reads GB2312's characters as GB2312 does.
TEST_F(ConvertingXmlToolTest, AsciiUnderAnyLabelAndGbkAreConverted)
{
    const struct
    {
        const char* label;
        std::string name; // in UTF-8
    } cases[] = {
        {"iso-8859-1", "plain"},
        {"GBK", ZHONGWEN},
        {"GB18030", ZHONGWEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = c.name == "plain" ? configNamed(c.label, c.name) : inGb2312(configNamed(c.label, c.name));
        ASSERT_FALSE(text.empty());
        write(text);
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE)) << tool.getFailureReason();
        EXPECT_EQ(std::vector<std::string>{"H1A2B3," + c.name}, codeNodeNames(tool));
        ASSERT_EQ(1, tool.close());
        EXPECT_EQ(configNamed("utf-8", c.name), read());
    }
}

TEST_F(ConvertingXmlToolTest, AGbkOrGb18030FileIsReadInItsOwnCharsetAndWrittenAsUtf8)
{
    const struct
    {
        const char* label;
        const char* charset; // iconv's name
        std::string name;    // in UTF-8
    } cases[] = {
        {"GBK", "GBK", GBK_NAME},
        {"cp936", "GBK", GBK_NAME},
        {"GB18030", "GB18030", GBK_NAME + GRINNING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const IconvRun file = runIconv("UTF-8", c.charset, configNamed(c.label, c.name));
        ASSERT_TRUE(file.ok);
        write(file.out);
        ASSERT_EQ("H1A2B3," + c.name, readWithXmllint(m_strPath, CODE_NODE_NAME).out);
        XmlConfigureTool tool;
        ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE)) << tool.getFailureReason();
        EXPECT_EQ(std::vector<std::string>{"H1A2B3," + c.name}, codeNodeNames(tool));
        ASSERT_EQ(1, tool.close()) << tool.getFailureReason();
        // iconv(1)'s UTF-8 of the file, declaring what it now is, whose name
        // xmllint reads as it read the name of the file in its own charset.
        std::string expected = runIconv(c.charset, "UTF-8", file.out).out;
        expected.replace(0, declarationLine(c.label).size(), declarationLine("utf-8"));
        EXPECT_EQ(expected, read());
        EXPECT_EQ(configNamed("utf-8", c.name), read());
        EXPECT_EQ("H1A2B3," + c.name, readWithXmllint(m_strPath, CODE_NODE_NAME).out);
    }
}

TEST_F(ConvertingXmlToolTest, UnderTheLegacyCodeAGbkFileIsHeldInGb2312OrNotAtAll)
{
    write(runIconv("UTF-8", "GBK", configNamed("GBK", ZHONGWEN)).out);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_GB2312, XmlConfigureTool::MODE_UPDATE)) << tool.getFailureReason();
    EXPECT_EQ(std::vector<std::string>{"H1A2B3," + inGb2312(ZHONGWEN)}, codeNodeNames(tool));
    ASSERT_EQ(1, tool.close());
    EXPECT_EQ(configNamed("utf-8", ZHONGWEN), read());

    // Taken byte for byte, · and — would be held as GB2312's ・ and ―; 丂
    // is no GB2312 character at all.
    for (const std::string& name : {MIDDLE_DOT, EM_DASH, U4E02}) {
        SCOPED_TRACE(name);
        const std::string text = runIconv("UTF-8", "GBK", configNamed("GBK", name)).out;
        write(text);
        XmlConfigureTool refusing;
        EXPECT_EQ(0, refusing.open(m_strPath, ENCODING_GB2312, XmlConfigureTool::MODE_UPDATE));
        EXPECT_EQ("its conversion stopped at a character that gb2312, the charset it is held in, lacks",
                  refusing.getFailureReason());
        EXPECT_TRUE(codeNodeNames(refusing).empty());
        EXPECT_EQ(text, read());
    }
}

TEST_F(ConvertingXmlToolTest, AUtf8FileWithoutDeclarationIsReadAsUtf8)
{
    // Its bytes are GB2312 too: taken for GB2312, "café" would become other
    // characters, written back in UTF-8 a second time.
    const std::string text = configNamed("", CAFE);
    write(text);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
    EXPECT_EQ(std::vector<std::string>{"H1A2B3," + CAFE}, codeNodeNames(tool));
    ASSERT_EQ(1, tool.close());
    EXPECT_EQ(text, read());
}

TEST_F(ConvertingXmlToolTest, ATextThatDoesNotConvertWholeFailsTheOpenAndSaysWhy)
{
    const std::string gb2312 = inGb2312(configNamed("gb2312", ZHONGWEN));
    const std::string notRead = "its conversion stopped at bytes that gb2312, its charset, does not read";
    const std::string leftOut =
        "its conversion to utf-8 would not be printed as read: its reading left out bytes of the file";
    const std::string otherCharset = "\", which is not converted from, and holds bytes above 0x7F";
    const struct
    {
        std::string text;
        std::string reason;
    } cases[] = {
        // Declared GB2312, with two bytes that are no GB2312 character.
        {gb2312 + "<!-- \xFF\xFF -->\n", notRead},
        // No declaration, neither UTF-8 nor GB2312.
        {configNamed("", "\xFF\xFE"), notRead},
        // Declared GBK, with bytes that GBK does not read either.
        {configNamed("GBK", "\x81\x40\xFF\xFF"),
         "its conversion stopped at bytes that gbk, its charset, does not read"},
        // The converted text, printed under its new label, would lose the
        // '&' that begins no entity, or what follows a NUL byte.
        {inGb2312(configNamed("gb2312", ZHONGWEN + "&T")), leftOut},
        {gb2312 + std::string(1, '\0') + "<Configure name=\"B\" />\n", leftOut},
        // Another charset's bytes, which GB2312 would take for other
        // characters: E9 E8 (U+00E9 U+00E8 in ISO-8859-1) is U+6B8D in GB2312.
        {configNamed("iso-8859-1", "\xE9\xE8"), "it declares the charset \"iso-8859-1" + otherCharset},
        {configNamed("iso-8859-1", "plain") + std::string(1, '\0') + "\xE9\xE8", leftOut},
        {configNamed("euc-kr", "\xB0\xA1"), "it declares the charset \"euc-kr" + otherCharset},
        // A file cut short.
        {configNamed("utf-8", "M").substr(0, 80), "it does not parse: Error parsing Element."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        XmlConfigureTool tool;
        EXPECT_EQ(0, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_READ));
        EXPECT_EQ(c.reason, tool.getFailureReason());
        EXPECT_TRUE(codeNodeNames(tool).empty());
    }
}

TEST_F(ConvertingXmlToolTest, StringPropertiesKeepWhatGb2312Has)
{
    write(configNamed("utf-8", "M"));
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_READ));
    SafePointer<XmlConfigureNode> modules;
    SafePointer<XmlConfigureNode> module;
    ASSERT_EQ(1, tool.getConfigNode("Module", modules));
    ASSERT_EQ(1, modules->getConfigNode("M", module));
    const struct
    {
        std::string value;
        std::string stored;
    } cases[] = {
        {"(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)", "(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)"},
        {ZHONGWEN + E_ACUTE + EURO + "x", ZHONGWEN + E_ACUTE},
        {"ab\xC3\x41", "ab"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(1, module->setProperty("parameters", c.value));
        std::string stored;
        EXPECT_EQ(1, module->getProperty("parameters", stored));
        EXPECT_EQ(c.stored, stored);
    }
}

TEST_F(ConvertingXmlToolTest, LoadTextAndCreateConvertLikeOpen)
{
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.loadText(inGb2312(configNamed("gb2312", ZHONGWEN)), ENCODING_UTF8));
    EXPECT_EQ(std::vector<std::string>{"H1A2B3," + ZHONGWEN}, codeNodeNames(tool));
    std::string text;
    ASSERT_EQ(1, tool.getXmlText(text));
    EXPECT_EQ(configNamed("utf-8", ZHONGWEN), text);
    ASSERT_EQ(1, tool.create(ENCODING_GB2312));
    EXPECT_EQ(ENCODING_GB2312, tool.getEncoding());
    ASSERT_EQ(1, tool.getXmlText(text));
    EXPECT_EQ(declarationLine("utf-8") + "<Configure name=\"HardwareConfig\" />\n", text);
}

TEST_F(ConvertingXmlToolTest, ADocumentHeldAsGb2312IsSavedAsUtf8DeclaringUtf8)
{
    // ENCODING_GB2312 holds the text in GB2312; the save converts it and relabels
    // the declaration itself, whatever label the printed text carried.
    const std::string text = configNamed("utf-8", ZHONGWEN);
    write(text);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_GB2312, XmlConfigureTool::MODE_UPDATE));
    EXPECT_EQ(std::vector<std::string>{"H1A2B3," + inGb2312(ZHONGWEN)}, codeNodeNames(tool));
    ASSERT_EQ(1, tool.close());
    EXPECT_EQ(text, read());
}

TEST_F(ConvertingXmlToolTest, ASaveThatDoesNotConvertWholeWritesNothing)
{
    // Declared GB2312 and opened with ENCODING_GB2312: held as read, with bytes that
    // are no GB2312 character, which the save cannot convert.
    const std::string text = inGb2312(configNamed("gb2312", ZHONGWEN)) + "<!-- \xFF\xFF -->\n";
    write(text);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_GB2312, XmlConfigureTool::MODE_UPDATE));
    EXPECT_EQ(0, tool.close());
    EXPECT_EQ(text, read());
}

TEST_F(ConvertingXmlToolTest, TheSaveReplacesTheFileWhole)
{
    write(inGb2312(configNamed("gb2312", ZHONGWEN)));
    const FileStamp before = FileStamp::of(m_strPath);
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.open(m_strPath, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE));
    ASSERT_EQ(1, tool.close());
    // A new file renamed over the old one, never the old one emptied and rewritten.
    EXPECT_NE(before.inode, FileStamp::of(m_strPath).inode);
    EXPECT_EQ(configNamed("utf-8", ZHONGWEN), read());
}

TEST_F(ConvertingXmlToolTest, CorvanesReaderReadsThroughTheConvertingTool)
{
    write(inGb2312(configNamed("gb2312", ZHONGWEN)));
    std::vector<ModuleRecord> records;
    ASSERT_EQ(1, parseModuleConfigure(m_strPath, "QAR540", "H1A2B3", records));
    ASSERT_EQ(1U, records.size());
    EXPECT_EQ(16, records[0].getModuleId());
    EXPECT_EQ("(Label=" + ZHONGWEN + ")", records[0].getParameters());
    EXPECT_EQ("(Note=" + ZHONGWEN + ")", records[0].getDetail());
}
