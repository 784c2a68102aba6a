/*
 * Tests the module configuration reader against a fixture XML that the fixture writes into a fresh
 * temporary directory before each test. In the fixture, a model node holds code nodes whose
 * comma-separated names list hardware codes; each code node holds ConfigItem entries that name
 * modules, and a "Module" section gives each module its moduleId and parameters. parse hands the
 * fixture path, a model and a code to parseModuleConfigure, which appends one record per item and
 * returns 1 or 0. Later tests replace the open step with a function, read from an already opened
 * XmlConfigureTool, and check findCodeNodes' two match rules on their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "device/ModuleRecord.h"
#include "device/hardware_code_node.h"
#include "device/module_config_reader.h"
#include "xml/XmlConfigureTool.h"

namespace
{
// Two models; the second model's first code node lists two codes, and two
// of its code nodes contain 100002.
const std::string MODULE_CONFIG = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Configure name="ModuleConfig">
  <Configure name="QAR100">
    <Configure name="100002">
      <ConfigItem moduleName="OtherSensor" detail="(isInfrared=0)"/>
    </Configure>
  </Configure>
  <Configure name="QAR540">
    <Configure name="100001,100002">
      <ConfigItem moduleName="Sensor16" detail="(isInfrared=2)"/>
      <ConfigItem moduleName="Lens" detail="(zoom=1)"/>
    </Configure>
    <Configure name="100002,100003">
      <ConfigItem moduleName="OtherSensor" detail="(isInfrared=1)"/>
    </Configure>
    <Configure name="100004">
      <ConfigItem moduleName="Sensor16" detail="(a=1)"/>
      <ConfigItem moduleName="NoSuchModule" detail="(b=2)"/>
    </Configure>
    <Configure name="100005"/>
    <Configure name="100006">
      <ConfigItem moduleName="Sensor16"/>
    </Configure>
    <Configure name="100007">
      <ConfigItem moduleName="NoId" detail=""/>
    </Configure>
    <Configure name="100008">
      <ConfigItem moduleName="NoParameters" detail=""/>
    </Configure>
    <Configure name="100009">
      <ConfigItem moduleName="Lettered" detail=""/>
      <ConfigItem moduleName="EmptyId" detail=""/>
    </Configure>
  </Configure>
  <Configure name="Module">
    <Configure name="Sensor16" moduleId="16" parameters="(RS485=38400,8,0,0)"/>
    <Configure name="Lens" moduleId="3" parameters=""/>
    <Configure name="OtherSensor" moduleId="7" parameters="(Sensor=7)"/>
    <Configure name="NoId" parameters=""/>
    <Configure name="NoParameters" moduleId="5"/>
    <Configure name="Lettered" moduleId="12abc" parameters=""/>
    <Configure name="EmptyId" moduleId="" parameters=""/>
  </Configure>
</Configure>
)xml";

// The values that one record must report, compared in order with the records that were read.
struct Expected
{
    int32_t id;
    std::string parameters;
    std::string detail;
};

void expectRecords(const std::vector<Expected>& expected, const std::vector<ModuleRecord>& records)
{
    // The size is asserted, not expected, so that on a mismatch the test returns before the loop
    // indexes past the shorter vector; SCOPED_TRACE then names the index of the record that
    // differs.
    ASSERT_EQ(expected.size(), records.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, records[i].getModuleId());
        EXPECT_EQ(expected[i].parameters, records[i].getParameters());
        EXPECT_EQ(expected[i].detail, records[i].getDetail());
    }
}

class ModuleConfigReaderTest : public ::testing::Test
{
protected:
    // Every test starts from the fixture text, so a test that overwrites the file, as the failure
    // test does, leaves the other tests unaffected.
    ModuleConfigReaderTest() { writeBytes(path(), MODULE_CONFIG); }

    std::string path() const { return m_dir.file("moduleConfig.xml"); }

    int parse(const std::string& model, const std::string& code, std::vector<ModuleRecord>& records) const
    {
        return parseModuleConfigure(path(), model, code, records);
    }

    // Holds the fixture file and every case file that the tests write.
    ScopedTempDir m_dir;
};

TEST_F(ModuleConfigReaderTest, ReadsEveryItemOfTheFirstCodeNodeThatContainsTheCode)
{
    // The records of the node "100001,100002": Sensor16 gives id 16 and its parameters, Lens gives
    // id 3 and empty parameters, and each takes its detail from its own item.
    const std::vector<Expected> firstNode = {{16, "(RS485=38400,8,0,0)", "(isInfrared=2)"}, {3, "", "(zoom=1)"}};
    // Either code of a listed pair finds the node; of two nodes that contain
    // 100002, the first in the file; the model node is matched exactly.
    for (const char* code : {"100001", "100002", "00001"}) {
        SCOPED_TRACE(code);
        std::vector<ModuleRecord> records;
        // "00001" finds the same node although no listed code equals it: it lies inside 100001.
        // For 100002, the earlier of the two nodes that list it wins.
        EXPECT_EQ(1, parse("QAR540", code, records));
        expectRecords(firstNode, records);
    }
    std::vector<ModuleRecord> records;
    // 100003 is listed only in "100002,100003", so the result is OtherSensor (id 7) with that
    // node's detail.
    EXPECT_EQ(1, parse("QAR540", "100003", records));
    expectRecords({{7, "(Sensor=7)", "(isInfrared=1)"}}, records);
    records.clear();
    // Under QAR100, the same code 100002 reaches QAR100's own node, so the search stays inside the
    // named model.
    EXPECT_EQ(1, parse("QAR100", "100002", records));
    expectRecords({{7, "(Sensor=7)", "(isInfrared=0)"}}, records);
}

TEST_F(ModuleConfigReaderTest, ModuleIdIsTheLeadingDecimalNumber)
{
    std::vector<ModuleRecord> records;
    // Lettered's moduleId "12abc" gives 12 and EmptyId's "" gives 0; both items of node 100009 are
    // read.
    EXPECT_EQ(1, parse("QAR540", "100009", records));
    expectRecords({{12, "", ""}, {0, "", ""}}, records);
}

TEST_F(ModuleConfigReaderTest, AppendsToTheCallersRecords)
{
    // The vector already holds one record, and the read adds after it: 99 stays first and the new
    // record comes second.
    std::vector<ModuleRecord> records(1, ModuleRecord().setModuleId(99).setDetail("kept"));
    EXPECT_EQ(1, parse("QAR540", "100003", records));
    expectRecords({{99, "", "kept"}, {7, "(Sensor=7)", "(isInfrared=1)"}}, records);
}

TEST_F(ModuleConfigReaderTest, FailsAtWhatIsMissingAndKeepsTheRecordsReadBefore)
{
    const struct
    {
        const char* what;
        const char* model;
        const char* code;
        // How many records were appended before the read stopped. For 100004, Sensor16 is read
        // first; then NoSuchModule, which the Module section lacks, ends the read, so the count is
        // 1.
        size_t recordsKept;
    } cases[] = {
        {"no such model node", "QAR999", "100001", 0},
        {"model node named by another case", "qar540", "100001", 0},
        {"no code node", "QAR540", "200000", 0},
        {"code node without items", "QAR540", "100005", 0},
        {"item without detail", "QAR540", "100006", 0},
        {"module without moduleId", "QAR540", "100007", 0},
        {"module without parameters", "QAR540", "100008", 0},
        {"second item names no module", "QAR540", "100004", 1},
        // An empty code is no code: it must not match the first code node
        // (nor, in the updater, every one of them).
        {"empty hardware code", "QAR540", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ModuleRecord> records;
        // Every case returns 0, whatever part is missing.
        EXPECT_EQ(0, parse(c.model, c.code, records));
        EXPECT_EQ(c.recordsKept, records.size());
    }
    std::vector<ModuleRecord> records;
    EXPECT_EQ(0, parseModuleConfigure(m_dir.file("missing.xml"), "QAR540", "100001", records));
    // The root has no name attribute, so the read fails even though a QAR540 node exists beneath
    // it.
    writeBytes(path(), "<Configure><Configure name=\"QAR540\"/></Configure>");
    EXPECT_EQ(0, parse("QAR540", "100001", records));
    EXPECT_TRUE(records.empty());
}

// The reader prints nothing; a program names the file with the reason.
TEST_F(ModuleConfigReaderTest, SaysWhyTheFileDidNotOpenAndNothingWhenItDid)
{
    const struct
    {
        const char* what;
        std::string content; // empty: no file
        const char* model;
        int parsed;
        // The reason the open failed, or "" when the file opened, even if no records came from it.
        std::string openFailure;
    } cases[] = {
        {"no file", "", "QAR540", 0, "it is missing, empty or cannot be read"},
        {"not well-formed", "<Configure name=\"x\"><broken", "QAR540", 0,
         "it does not parse: Failed to read Element name"},
        {"root without name", "<Configure><Configure name=\"QAR540\"/></Configure>", "QAR540", 0,
         "its root is not \"Configure\" with a \"name\""},
        // It opened: a record that is missing is no reason of the open.
        {"no such model node", MODULE_CONFIG, "QAR999", 0, ""},
        {"records read", MODULE_CONFIG, "QAR540", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = m_dir.file("case.xml");
        // Removes the file that the previous case wrote, so a case with empty content really finds
        // no file.
        unlink(file.c_str());
        if (!c.content.empty())
            writeBytes(file, c.content);
        std::vector<ModuleRecord> records;
        // Pre-filled, so the check proves that the reader overwrites the text on every outcome,
        // clearing it when the open succeeds.
        std::string openFailure = "left from before";
        EXPECT_EQ(c.parsed, parseModuleConfigure(file, c.model, "100001", records, openFailure));
        EXPECT_EQ(c.openFailure, openFailure);
    }
}

// The open step is the one place where Corvane's reader differs: whatever
// the open puts into the tool is what the reader reads.
std::string s_openedPath;

// An open step that ignores the file on disk: it records the path and loads fixed text into the
// tool, so any records can only come from this text.
int openFromText(XmlConfigureTool& tool, const std::string& path)
{
    s_openedPath = path;
    // The text holds model QAR540 with code 123456, whose item M has detail "d", and module M with
    // id 16 and parameters "p".
    return tool.loadText("<Configure name=\"\"><Configure name=\"QAR540\"><Configure name=\"123456\">"
                         "<ConfigItem moduleName=\"M\" detail=\"d\"/></Configure></Configure>"
                         "<Configure name=\"Module\"><Configure name=\"M\" moduleId=\"16\" parameters=\"p\"/>"
                         "</Configure></Configure>",
                         ENCODING_UTF8);
}

// An open step that fails without touching the tool.
int refuseToOpen(XmlConfigureTool&, const std::string&)
{
    return 0;
}

TEST_F(ModuleConfigReaderTest, ReadsWhatTheGivenOpenStepProvides)
{
    std::vector<ModuleRecord> records;
    // The path names no file, yet the read succeeds, and the open step received that path
    // unchanged.
    EXPECT_EQ(1, parseModuleConfigure("/no/such/file.xml", "QAR540", "123456", records, openFromText));
    EXPECT_EQ("/no/such/file.xml", s_openedPath);
    expectRecords({{16, "p", "d"}}, records);
    records.clear();
    // A 0 from the open step gives 0 and no records, even for a code that the fixture file holds.
    EXPECT_EQ(0, parseModuleConfigure(path(), "QAR540", "100001", records, refuseToOpen));
    EXPECT_TRUE(records.empty());
}

TEST_F(ModuleConfigReaderTest, ReadsFromAnOpenTool)
{
    XmlConfigureTool tool;
    // Here the open and the read are called separately: the file is opened into the tool once, and
    // the records are read from the tool.
    ASSERT_EQ(1, openModuleConfigure(tool, path()));
    std::vector<ModuleRecord> records;
    EXPECT_EQ(1, readModuleRecords(tool, "QAR540", "100003", records));
    expectRecords({{7, "(Sensor=7)", "(isInfrared=1)"}}, records);
    // The reader only reads: the file stays as it was.
    EXPECT_EQ(MODULE_CONFIG, readBytes(path()));
}

// Model M has the children "100001,100002" and "101,102" and an unnamed Configure; E has no
// children.
TEST(HardwareCodeNodes, EachMatchRuleNamesItsNodes)
{
    XmlConfigureTool tool;
    ASSERT_EQ(1, tool.loadText("<Configure name=\"\"><Configure name=\"M\"><Configure name=\"100001,100002\"/>"
                               "<Configure name=\"101,102\"/><Configure/></Configure>"
                               "<Configure name=\"E\"/></Configure>",
                               ENCODING_UTF8));
    SafePointer<XmlConfigureNode> model;
    SafePointer<XmlConfigureNode> childless;
    ASSERT_EQ(1, tool.getConfigNode("M", model));
    ASSERT_EQ(1, tool.getConfigNode("E", childless));
    using Names = std::vector<std::string>;
    // Collects the names of the matched nodes in document order, and expects findCodeNodes to
    // return 1 even when nothing matches.
    const auto found = [&model](const std::string& code, CodeMatch match) {
        XmlConfigureNodeList nodes;
        EXPECT_EQ(1, findCodeNodes(model, code, match, nodes));
        Names names(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->getNodeName(names[i]);
        return names;
    };
    // "0002" lies in the whole name and also inside the listed code 100002, so both rules find the
    // first node.
    EXPECT_EQ(Names{"100001,100002"}, found("0002", CodeMatch::NAME_CONTAINS_CODE));
    EXPECT_EQ(Names{"100001,100002"}, found("0002", CodeMatch::LISTED_CODE_CONTAINS_CODE));
    // A code that holds the separator is in both names, in none of their codes.
    EXPECT_EQ((Names{"100001,100002", "101,102"}), found("1,1", CodeMatch::NAME_CONTAINS_CODE));
    EXPECT_EQ(Names{}, found("1,1", CodeMatch::LISTED_CODE_CONTAINS_CODE));
    // An empty code finds no node, even though it lies in every name.
    EXPECT_EQ(Names{}, found("", CodeMatch::NAME_CONTAINS_CODE));
    XmlConfigureNodeList none;
    // A model node without children gives 0.
    EXPECT_EQ(0, findCodeNodes(childless, "1", CodeMatch::NAME_CONTAINS_CODE, none));
}
} // namespace
