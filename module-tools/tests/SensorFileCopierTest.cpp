// The sensor file copier's copy list and its command lines, without running
// anything: the list is walked with an action that records the copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "SensorFileCopier.h"
#include "copy_command.h"
#include "xml/XmlConfigureTool.h"

namespace
{
// One copy as the walk hands it to its action; equality compares all three fields so that whole
// vectors of copies can be checked with EXPECT_EQ.
struct Copy
{
    std::string source;
    std::string dest;
    bool force;

    bool operator==(const Copy& other) const
    {
        return source == other.source && dest == other.dest && force == other.force;
    }
};

// Lets gtest print a Copy in failure messages, for example "/a -> /b (force)".
std::ostream& operator<<(std::ostream& out, const Copy& copy)
{
    return out << copy.source << " -> " << copy.dest << (copy.force ? " (force)" : "");
}

// The walk's return value with the copies in the order the action received them.
struct Walk
{
    int result;
    std::vector<Copy> copies;
};

// Wraps rootNodes in a "SensorFileCopy" root, expects the text to load, and walks it for the
// sensor type, only recording each copy; a walk that never calls the action leaves copies empty.
Walk walk(const std::string& rootNodes, int type)
{
    XmlConfigureTool tool;
    EXPECT_EQ(1, tool.loadText("<Configure name=\"SensorFileCopy\">" + rootNodes + "</Configure>", ENCODING_UTF8));
    Walk walked{0, {}};
    walked.result = SensorFileCopier::walkCopyList(
        tool, type, [&](const std::string& source, const std::string& dest, bool force) {
            walked.copies.push_back({source, dest, force});
        });
    return walked;
}

// Always writes both attributes, so an empty argument gives an empty attribute; items that lack an
// attribute are written out by hand.
std::string item(const std::string& source, const std::string& dest)
{
    return "<ConfigItem source=\"" + source + "\" dest=\"" + dest + "\"/>";
}

std::string typeNode(const std::string& name, const std::string& items)
{
    return "<Configure name=\"" + name + "\">" + items + "</Configure>";
}

// A null force leaves the attribute out, which differs from "", which writes force="".
std::string rootNode(const std::string& name, const char* force, const std::string& children = "")
{
    const std::string forceAttribute = force != nullptr ? std::string(" force=\"") + force + "\"" : "";
    return "<Configure name=\"" + name + "\"" + forceAttribute + ">" + children + "</Configure>";
}

// Here "016" and "16abc" also count as type 16 while "7" does not, and items of repeated nodes
// follow document order.
TEST(CopyList, CopiesTheItemsOfEveryNodeOfTheSensorTypeInOrder)
{
    const std::string sensorTypes =
        typeNode("16", item("/a", "/b") + item("/c", "/d")) + typeNode("7", item("/x", "/y")) +
        typeNode("16", item("/e", "/f")) + typeNode("016", item("/g", "/h")) + typeNode("16abc", item("/i", "/j"));
    const Walk forced = walk(rootNode("SensorType", "true", sensorTypes), 16);
    EXPECT_EQ(1, forced.result);
    EXPECT_EQ((std::vector<Copy>{{"/a", "/b", true}, {"/c", "/d", true}, {"/e", "/f", true}, {"/g", "/h", true},
                                 {"/i", "/j", true}}),
              forced.copies);
    // "FALSE" reads as false, so the force value is not case-sensitive.
    EXPECT_EQ((std::vector<Copy>{{"/x", "/y", false}}), walk(rootNode("SensorType", "FALSE", sensorTypes), 7).copies);
    // No node for the type, or no items: nothing to copy, and success.
    const Walk none = walk(rootNode("SensorType", "true", sensorTypes + typeNode("5", "")), 5);
    EXPECT_EQ(1, none.result);
    EXPECT_TRUE(none.copies.empty());
    // A root with no child nodes still reports success.
    EXPECT_EQ(1, walk("", 16).result);
}

TEST(CopyList, OnlyTheSensorTypeNodeCopiesAndEachNodeHasItsOwnForce)
{
    const std::string children = typeNode("16", item("/a", "/b"));
    // A force that is neither true nor false is the node's own false, not
    // the value of the node before it.
    EXPECT_EQ((std::vector<Copy>{{"/a", "/b", false}}),
              walk(rootNode("Other", "true", children) + rootNode("SensorType", "yes", children), 16).copies);
    EXPECT_EQ((std::vector<Copy>{{"/a", "/b", false}}),
              walk(rootNode("Other", "true") + rootNode("SensorType", "", children), 16).copies);
    EXPECT_EQ((std::vector<Copy>{{"/a", "/b", true}}),
              walk(rootNode("Other", "false") + rootNode("SensorType", "True", children), 16).copies);
    // The root node's name is compared case-sensitively, unlike its force value.
    EXPECT_TRUE(walk(rootNode("sensortype", "true", children), 16).copies.empty());
}

TEST(CopyList, ARootNodeWithoutForceStopsTheWork)
{
    const std::string children = typeNode("16", item("/a", "/b"));
    // Captures standard output for both walks, so their two messages run together without a
    // newline between them.
    CapturedOutput captured;
    const Walk before = walk(rootNode("Other", nullptr) + rootNode("SensorType", "true", children), 16);
    const Walk after = walk(rootNode("SensorType", "true", children) + rootNode("Other", "true") +
                                rootNode("Last", nullptr),
                            16);
    // The message names the failing root node's index: 0 in the first walk, 2 in the second.
    EXPECT_EQ("pRootNodeList[0] getProperty force failedpRootNodeList[2] getProperty force failed",
              captured.text());
    EXPECT_EQ(0, before.result);
    EXPECT_TRUE(before.copies.empty());
    EXPECT_EQ(0, after.result);
    // Copies made by root nodes before the one without force are kept even though the result is 0.
    EXPECT_EQ((std::vector<Copy>{{"/a", "/b", true}}), after.copies);
}

TEST(CopyList, ItemsWithoutSourceOrDestAreSkipped)
{
    const std::string items = "<ConfigItem dest=\"/b\"/>" + item("/c", "/d") + "<ConfigItem source=\"/e\"/>" +
                              item("", "/f") + item("/g", "") + "<ConfigItem/>" + item("/h", "/i");
    CapturedOutput captured;
    CapturedOutput reasons(CapturedOutput::STDERR);
    const Walk walked = walk(rootNode("SensorType", "true", typeNode("16", items)), 16);
    const std::string out = captured.text();
    EXPECT_EQ(1, walked.result);
    EXPECT_EQ((std::vector<Copy>{{"/c", "/d", true}, {"/h", "/i", true}}), walked.copies);
    // Said on standard error: standard output holds the program's messages alone.
    EXPECT_EQ("", out);
    EXPECT_EQ("SensorType 16 item[0] has no source or dest, skipped\n"
              "SensorType 16 item[2] has no source or dest, skipped\n"
              "SensorType 16 item[3] has no source or dest, skipped\n"
              "SensorType 16 item[4] has no source or dest, skipped\n"
              "SensorType 16 item[5] has no source or dest, skipped\n",
              reasons.text());
}

// Paths with characters the shell treats specially are wrapped in single quotes, an embedded quote
// is written as '\'', and a relative path gets "./" in front.
TEST(CopyCommand, EachPathIsOneWordAndACommandThatDoesNotFitIsRefused)
{
    const struct
    {
        std::string source;
        std::string dest;
        std::string command; // empty: refused
    } cases[] = {
        {"/hd1/sensor/16/a.bin", "/mnt/mtd/a.bin", "cp /hd1/sensor/16/a.bin /mnt/mtd/a.bin"},
        {"/hd1/my file.bin", "/mnt/it's.bin", "cp '/hd1/my file.bin' '/mnt/it'\\''s.bin'"},
        {"/a;reboot", "/b $(x)", "cp '/a;reboot' '/b $(x)'"},
        // A relative path that begins with '-' is no option of cp.
        {"-rf", "--target-directory=x", "cp ./-rf ./--target-directory=x"},
        // 99 characters fit the 100-byte text, 100 do not.
        {"/" + std::string(45, 's'), "/" + std::string(48, 'd'),
         "cp /" + std::string(45, 's') + " /" + std::string(48, 'd')},
        {"/" + std::string(46, 's'), "/" + std::string(48, 'd'), ""},
        // The quotes count.
        {"/" + std::string(44, 's') + " ", "/" + std::string(48, 'd'), ""},
        {"/" + std::string(900, 's'), "/d", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.dest);
        // A refused command must leave the output as it was, which the check below compares.
        std::string command = "untouched";
        EXPECT_EQ(c.command.empty() ? 0 : 1, buildCopyCommand(c.source, c.dest, command));
        EXPECT_EQ(c.command.empty() ? "untouched" : c.command, command);
        // Holds in both cases: a built command and the untouched text each stay below the
        // capacity.
        EXPECT_LT(command.size(), COPY_COMMAND_CAPACITY);
    }
}
} // namespace
