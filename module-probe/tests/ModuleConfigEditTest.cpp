/*
 * Tests the two edits of a module configuration, markNewSensorIn and configureOldSensorIn, on one
 * file in a fresh temporary folder. Each case writes a "before" text built by moduleConfigText,
 * runs an edit, checks its result code and compares the file byte for byte with the expected text.
 * Where an edit should change nothing, a FileStamp is taken before and after the edit. This shows
 * the file was not written again, not merely that it was rewritten with the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModuleConfigText.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "module_config_edit.h"

// The two edits of the module configuration on files in a scoped folder.

namespace
{
// Matched as a substring of a code node's name: the cases find it inside a comma list and inside a
// longer word.
const std::string CODE = "H1A2B3";
// Appended to the end of the chosen item's detail, after whatever the detail already holds.
const std::string MARK = NEW_SENSOR_GROUP;
// Together with moduleId "24", the values configureOldSensorIn gives the module it sets.
const std::string OLD_PARAMETERS = "(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)";
// Non-ASCII UTF-8 text that GB2312 can carry, so the round trip in the last test keeps it.
const std::string ZHONGWEN = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文

// Index 1 is the first name starting with TRQ4400, so it is the module that configureOldSensorIn
// sets. Index 2 also starts with TRQ4400 and must stay as it is.
const std::vector<ModuleNode> MODULES = {
    {"KW4400", "16", "(RS485=9600,8,0,0)"},
    {"TRQ4400A", "16", "(RS485=9600,8,0,0)"},
    {"TRQ4400B", "17", "(Prefix=B)"},
};

class ModuleConfigEditTest : public testing::Test
{
protected:
    void write(const std::string& text) const { writeBytes(m_strPath, text); }
    std::string read() const { return readBytes(m_strPath); }
    FileStamp stamp() const { return FileStamp::of(m_strPath); }

    ScopedTempDir m_folder;
    // Built from m_folder, which is declared first and so exists when this initialiser runs.
    const std::string m_strPath = m_folder.file("moduleConfig.xml");
};
} // namespace

// Only the first child whose name contains the code is marked, and only its first item. A later
// matching child and a second item keep their details.
TEST_F(ModuleConfigEditTest, MarkNewSensorMarksTheFirstItemOfTheFirstMatchingChild)
{
    const struct
    {
        const char* what;
        std::vector<CodeNode> before;
        std::vector<CodeNode> after;
    } cases[] = {
        {"the code as the second of two codes",
         {{"X00001," + CODE, {{"KW4400", "(isInfrared=1)"}}}},
         {{"X00001," + CODE, {{"KW4400", "(isInfrared=1)" + MARK}}}}},
        {"the code within a longer word",
         {{"AB" + CODE + "CD", {{"KW4400", ""}}}},
         {{"AB" + CODE + "CD", {{"KW4400", MARK}}}}},
        {"two matching children, two items",
         {{CODE, {{"KW4400", "(a=1)"}, {"KW4400", "(b=2)"}}}, {CODE + ",X", {{"KW4400", ""}}}},
         {{CODE, {{"KW4400", "(a=1)" + MARK}, {"KW4400", "(b=2)"}}}, {CODE + ",X", {{"KW4400", ""}}}}},
        {"a child before the match",
         {{"X00001", {{"KW4400", ""}}}, {CODE, {{"KW4400", ZHONGWEN}}}},
         {{"X00001", {{"KW4400", ""}}}, {CODE, {{"KW4400", ZHONGWEN + MARK}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(moduleConfigText("utf-8", c.before, MODULES));
        // 1 reports a successful edit; the same value comes back below when nothing needed doing.
        EXPECT_EQ(1, markNewSensorIn(m_strPath, CODE));
        EXPECT_EQ(moduleConfigText("utf-8", c.after, MODULES), read());
    }
}

TEST_F(ModuleConfigEditTest, MarkNewSensorMarksADetailOnlyOnce)
{
    // A second run, or a detail that names its sensor already, changes nothing.
    write(moduleConfigText("utf-8", {{CODE, {{"KW4400", "(isInfrared=1)"}}}}, MODULES));
    ASSERT_EQ(1, markNewSensorIn(m_strPath, CODE));
    const std::string marked = moduleConfigText("utf-8", {{CODE, {{"KW4400", "(isInfrared=1)" + MARK}}}}, MODULES);
    ASSERT_EQ(marked, read());
    const FileStamp written = stamp();
    // The mark is seen on the second run, so the result is 1, the bytes are unchanged and the
    // stamp shows no new write.
    EXPECT_EQ(1, markNewSensorIn(m_strPath, CODE));
    EXPECT_EQ(marked, read());
    EXPECT_EQ(written, stamp());

    // The key is recognised despite spaces inside the group. The detail already names a sensor, so
    // no mark is added.
    const std::string otherSensor = moduleConfigText("utf-8", {{CODE, {{"KW4400", "( Sensor =M3)"}}}}, MODULES);
    write(otherSensor);
    const FileStamp before = stamp();
    EXPECT_EQ(1, markNewSensorIn(m_strPath, CODE));
    EXPECT_EQ(otherSensor, read());
    EXPECT_EQ(before, stamp());
}

// The result tells the cases apart: 1 when no child matches, so there is nothing to do, and 0 when
// the edit cannot be made safely.
TEST_F(ModuleConfigEditTest, MarkNewSensorLeavesTheFileAloneWhenItCannotOrNeedNotMark)
{
    const struct
    {
        const char* what;
        std::string text;
        std::string code;
        int result;
    } cases[] = {
        {"no matching child", moduleConfigText("utf-8", {{"X00001", {{"KW4400", ""}}}}, MODULES), CODE, 1},
        {"a matching child without items", moduleConfigText("utf-8", {{CODE, {}}, {CODE + "2", {{"KW4400", ""}}}}, MODULES),
         CODE, 0},
        // Without a code every name would contain it.
        {"no hardware code", moduleConfigText("utf-8", {{CODE, {{"KW4400", ""}}}}, MODULES), "", 0},
        {"no model node", moduleConfigText("utf-8", {{CODE, {{"KW4400", ""}}}}, MODULES, "QAR541"), CODE, 0},
        {"a model node without children", moduleConfigText("utf-8", {}, MODULES), CODE, 0},
        // The marked detail would be cut before its euro sign, and lose its end.
        {"a detail that GB2312 cannot carry",
         moduleConfigText("utf-8", {{CODE, {{"KW4400", "(Price=\xE2\x82\xAC" "5)"}}}}, MODULES), CODE, 0},
        {"a file that is no configuration", "<Configure>\n", CODE, 0},
        // The group would become part of the open one, and be appended again at every start.
        {"a detail that leaves a group open", moduleConfigText("utf-8", {{CODE, {{"KW4400", "(Lens=2)(Iris"}}}}, MODULES),
         CODE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        const FileStamp before = stamp();
        // Whatever the result, the bytes and the stamp must match the file as written.
        EXPECT_EQ(c.result, markNewSensorIn(m_strPath, c.code));
        EXPECT_EQ(c.text, read());
        EXPECT_EQ(before, stamp());
    }
}

TEST_F(ModuleConfigEditTest, ConfigureOldSensorSetsTheFirstTrq4400Module)
{
    const std::vector<CodeNode> codes = {{CODE, {{"KW4400", ""}}}};
    write(moduleConfigText("utf-8", codes, MODULES));
    // TRQ4400A, not TRQ4400B, takes id 24 and the old parameters; the other modules keep their
    // values.
    EXPECT_EQ(1, configureOldSensorIn(m_strPath));
    std::vector<ModuleNode> changed = MODULES;
    changed[1] = {"TRQ4400A", "24", OLD_PARAMETERS};
    EXPECT_EQ(moduleConfigText("utf-8", codes, changed), read());

    // Set already: nothing is written again.
    const FileStamp written = stamp();
    // A module already set returns 1 again without a write.
    EXPECT_EQ(1, configureOldSensorIn(m_strPath));
    EXPECT_EQ(written, stamp());
}

// "Set already" takes both the id and the parameters: a module right in one
// and not in the other is rewritten.
TEST_F(ModuleConfigEditTest, ConfigureOldSensorRewritesAModuleRightInOnlyOneOfItsValues)
{
    const std::vector<CodeNode> codes = {{CODE, {{"KW4400", ""}}}};
    const ModuleNode oldModule = {"TRQ4400A", "24", OLD_PARAMETERS};
    const ModuleNode halfSet[] = {{"TRQ4400A", "24", "(RS485=9600,8,0,0)"}, {"TRQ4400A", "16", OLD_PARAMETERS}};
    // One case has the right id with the wrong parameters, the other the reverse. Both must end as
    // oldModule.
    for (const ModuleNode& module : halfSet) {
        SCOPED_TRACE(module.moduleId + " " + module.parameters);
        write(moduleConfigText("utf-8", codes, {MODULES[0], module, MODULES[2]}));
        EXPECT_EQ(1, configureOldSensorIn(m_strPath));
        EXPECT_EQ(moduleConfigText("utf-8", codes, {MODULES[0], oldModule, MODULES[2]}), read());
    }
}

TEST_F(ModuleConfigEditTest, ConfigureOldSensorLeavesTheFileAloneWithoutAModuleToSet)
{
    const std::vector<CodeNode> codes = {{CODE, {{"KW4400", ""}}}};
    const struct
    {
        const char* what;
        std::string text;
        int result;
    } cases[] = {
        {"no TRQ4400 module", moduleConfigText("gb2312", codes, {{"KW4400", "16", ""}}), 1},
        {"a Module node without children", moduleConfigText("utf-8", codes, {}), 0},
        {"no Module node", "<?xml version=\"1.0\" ?>\n<Configure name=\"x\" />\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        const FileStamp before = stamp();
        EXPECT_EQ(c.result, configureOldSensorIn(m_strPath));
        EXPECT_EQ(c.text, read());
        EXPECT_EQ(before, stamp());
    }
}

TEST_F(ModuleConfigEditTest, AnEditedGb2312FileIsWrittenAsUtf8)
{
    const std::vector<CodeNode> codes = {{CODE + "," + ZHONGWEN, {{"KW4400", ZHONGWEN}}}};
    const std::string gb2312 = inGb2312(moduleConfigText("gb2312", codes, MODULES));
    // inGb2312 returns an empty string when iconv refuses the text, so the test stops here instead
    // of comparing against nothing.
    ASSERT_FALSE(gb2312.empty());
    write(gb2312);
    ASSERT_EQ(1, markNewSensorIn(m_strPath, CODE));
    // iconv(1)'s UTF-8 of the file, declaring "utf-8", with the mark.
    std::string expected = fromGb2312(gb2312);
    // The edited file keeps the content of the conversion but relabels its declaration, so only
    // the first line's label differs.
    expected.replace(0, declarationLine("gb2312").size(), declarationLine("utf-8"));
    const std::string detail = "detail=\"" + ZHONGWEN + "\"";
    // The mark goes into the single detail holding the non-ASCII text. The code node name, which
    // holds the same text, is left unchanged.
    expected.replace(expected.find(detail), detail.size(), "detail=\"" + ZHONGWEN + MARK + "\"");
    EXPECT_EQ(expected, read());
}
