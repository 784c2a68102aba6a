/*
 * Tests buildCopyList and copyCommandLine from the loader. Each build writes the given text as the
 * set's relation file in a fresh temporary directory, calls buildCopyList with a model and a code,
 * and records the result code, the copies added, standard output and standard error as one
 * Outcome. One equality check per case then covers all four at once. The tables show where the
 * list still holds copies after a failure, what is printed for each missing part, and how command
 * lines quote paths for the shell.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "ConfigSetLoader.h"
#include "RelationXml.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"

namespace
{
// What buildCopyList gives: its messages on standard output, the reasons it
// adds on standard error.
struct Outcome
{
    // The loader's return code: 0 on success, negative for each kind of failure (-1 file did not
    // open, -2 node missing, -3 node without items).
    int result;
    // Only the copies this build added; the sentinel entry is stripped before comparing.
    CopyList list;
    // Everything on standard output, including the library's own lines.
    std::string printed;
    // Standard error, where the relation file is named with the tool's reason when it does not
    // open.
    std::string reasons;
};

// Needed by EXPECT_EQ, which compares whole outcomes so a stray message fails a case as surely as
// a wrong copy.
bool operator==(const Outcome& a, const Outcome& b)
{
    return a.result == b.result && a.list == b.list && a.printed == b.printed && a.reasons == b.reasons;
}

// Lets gtest print both outcomes of a failed comparison: each copy as "src -> dst; ", then both
// texts in quotes.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    out << outcome.result << " [";
    for (const auto& copy : outcome.list)
        out << copy.first << " -> " << copy.second << "; ";
    return out << "] \"" << outcome.printed << "\" reasons \"" << outcome.reasons << "\"";
}

class ConfigSetLoaderTest : public ::testing::Test
{
protected:
    // The set path ends in "/" because the loader joins it directly with the relation file's name
    // and each srcPath.
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_strSet = m_dir.path() + "/";
    }

    Outcome build(const std::string& relation, const std::string& model, const std::string& code)
    {
        writeBytes(m_strSet + RELATION_FILE, relation);
        // A sentinel copy goes in first: buildCopyList must append after what the list already
        // holds. If it cleared the list, erasing the first entry below would drop a real copy and
        // the case would fail.
        Outcome outcome{0, {{"before", "kept"}}, "", ""};
        CapturedOutput captured;
        CapturedOutput reasons(CapturedOutput::STDERR);
        outcome.result = buildCopyList(model, code, m_strSet, outcome.list);
        outcome.printed = captured.text();
        outcome.reasons = reasons.text();
        // Removes the sentinel, which is still the first entry because buildCopyList only appends.
        outcome.list.erase(outcome.list.begin());
        return outcome;
    }

    // The source path the loader should build for an item's srcPath: the set directory followed by
    // that relative name.
    std::string src(const std::string& name) const { return m_strSet + name; }

    ScopedTempDir m_dir;
    std::string m_strSet;
};

// Model "HM-21" with Common and two code nodes, "99-1234-00" before "1234". For code "1234" the
// first node whose name holds the code is "99-1234-00", so c.ini is copied and d.ini never is.
const std::string MODEL = relationNode("HM-21", {
                                                    relationNode("Common", {relationItem("common/a.ini", "/a.ini"),
                                                                            relationItem("common/b.ini", "/b.ini")}),
                                                    relationNode("99-1234-00", {relationItem("code/c.ini", "/c.ini")}),
                                                    relationNode("1234", {relationItem("code/d.ini", "/d.ini")}),
                                                });
} // namespace

// Common's copies come first, then the chosen code node's. The "Other" model before MODEL shows
// the model is found among siblings.
TEST_F(ConfigSetLoaderTest, CommonFilesComeFirstThenThoseOfTheFirstNodeHoldingTheCode)
{
    EXPECT_EQ((Outcome{0,
                       {{src("common/a.ini"), "/a.ini"}, {src("common/b.ini"), "/b.ini"}, {src("code/c.ini"), "/c.ini"}},
                       "",
                       ""}),
              build(relationFile({relationNode("Other", {}), MODEL}), "HM-21", "1234"));
    // "Common" is a candidate like any other name.
    EXPECT_EQ((Outcome{0,
                       {{src("common/a.ini"), "/a.ini"},
                        {src("common/b.ini"), "/b.ini"},
                        {src("common/a.ini"), "/a.ini"},
                        {src("common/b.ini"), "/b.ini"}},
                       "",
                       ""}),
              build(relationFile({MODEL}), "HM-21", "mm"));
}

// Every case builds for model "HM-22", so MODEL (named "HM-21") alone counts as a missing model.
TEST_F(ConfigSetLoaderTest, MissingPartsOfTheRelationFile)
{
    const std::string common = relationNode("Common", {relationItem("a", "/a")});
    // Where a failure comes after Common was read, the list keeps Common's copies: "code missing",
    // "empty code" and "code node without items" all return with a.ini listed.
    const struct
    {
        std::string name;
        std::string relation;
        std::string code;
        Outcome outcome;
    } cases[] = {
        {"model missing", relationFile({MODEL}), "1234", {-2, {}, "HardwareModel:HM-22 not found\n", ""}},
        {"Common missing", relationFile({relationNode("HM-22", {relationNode("1234", {relationItem("a", "/a")})})}),
         "1234", {-2, {}, "Get CommonNode fail\n", ""}},
        {"Common behind an item",
         relationFile({relationNode("HM-22", {relationNode("A", {}), relationItem("x", "/x"), common})}), "A",
         {-2, {}, "Get CommonNode fail\n", ""}},
        {"Common without items", relationFile({relationNode("HM-22", {relationNode("Common", {})})}), "1234",
         {-3, {}, "GetItemList fail\n", ""}},
        {"code missing", relationFile({relationNode("HM-22", {common, relationNode("5678", {})})}), "1234",
         {-2, {{src("a"), "/a"}}, "HardwareCode:1234 not found\n", ""}},
        {"empty code", relationFile({relationNode("HM-22", {common})}), "",
         {-2, {{src("a"), "/a"}}, "HardwareCode: not found\n", ""}},
        {"code node without items", relationFile({relationNode("HM-22", {common, relationNode("1234", {})})}), "1234",
         {-3, {{src("a"), "/a"}}, "GetItemList fail\n", ""}},
        // The file is named with the tool's reason, on standard error.
        {"empty relation file", "", "1234",
         {-1, {}, "Open configRelation.xml fail\n", src(RELATION_FILE) + " did not open: it is empty\n"}},
        {"not a configuration", "<Other name=\"x\"/>", "1234",
         {-1, {}, "Open configRelation.xml fail\n",
          src(RELATION_FILE) + " did not open: its root is not \"Configure\" with a \"name\"\n"}},
    };
    // SCOPED_TRACE names the failing case, since every case shares one EXPECT_EQ.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, build(c.relation, "HM-22", c.code));
    }
}

// The number printed is the item's 1-based place in its node. In Common the first item lacks
// srcPath and the third lacks dstPath. In "1234" the first item lacks both, yet only srcPath(1) is
// printed, so srcPath is checked first and the item is then skipped. The run still returns 0.
TEST_F(ConfigSetLoaderTest, ItemsWithoutAPathAreReportedAndSkipped)
{
    const std::string relation = relationFile({relationNode(
        "HM-21", {relationNode("Common",
                               {"<ConfigItem dstPath=\"/x\"/>", relationItem("a", "/a"), "<ConfigItem srcPath=\"y\"/>"}),
                  relationNode("1234", {"<ConfigItem/>", relationItem("b", "/b")})})});
    EXPECT_EQ((Outcome{0,
                       {{src("a"), "/a"}, {src("b"), "/b"}},
                       "Load srcPath(1) Fail\nLoad dstPath(3) Fail\nLoad srcPath(1) Fail\n",
                       ""}),
              build(relation, "HM-21", "1234"));
}

// Paths made only of plain characters go unquoted. Any other path is wrapped in single quotes,
// with each quote inside written as '\''. A destination beginning with "-" gets "./" in front,
// inside the quotes.
TEST_F(ConfigSetLoaderTest, CopyCommandLinesQuoteOnlyWhatNeedsIt)
{
    const struct
    {
        std::string src;
        std::string dst;
        std::string command;
    } cases[] = {
        {"/mnt/mtd/set/a.ini", "/mnt/mtd/code/a.ini", "cp /mnt/mtd/set/a.ini /mnt/mtd/code/a.ini"},
        {"/set/my file", "/dst/x", "cp '/set/my file' /dst/x"},
        {"/set/it's", "/dst/$(reboot)", "cp '/set/it'\\''s' '/dst/$(reboot)'"},
        {"/set/a;b", "/dst/\"q\"", "cp '/set/a;b' '/dst/\"q\"'"},
        // A relative destination is no option of cp.
        {"/set/a", "-f x", "cp /set/a './-f x'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.command, copyCommandLine(c.src, c.dst));
}
