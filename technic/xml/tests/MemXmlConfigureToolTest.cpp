/*
 * Tests MemXmlConfigureTool by loading text and checking its results. They cover which root
 * elements load accepts and how getXmlText keeps or relabels the encoding in the declaration. They
 * check that getXmlText refuses text read as UTF-8 whose bytes are not well-formed UTF-8, and that
 * create appends a second document whose root then takes lookups and edits. They also check that
 * after a failed parse or a rejected root, every lookup, edit and print returns 0. Each case
 * builds its own tool, so no state carries from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/SafePointer.h"
#include "text/EncodingCode.h"
#include "xml/MemXmlConfigureTool.h"
#include "xml/XmlConfigureNode.h"

namespace
{
// The expected outputs are built from these exact strings, so they must match the tool's printed
// declaration byte for byte; only the encoding value differs between them.
const char* const GB2312_DECLARATION = "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n";
const char* const UTF8_DECLARATION = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n";

// The way the configuration tool reads a text: detect, then load.
int read(MemXmlConfigureTool& tool, const std::string& text)
{
    // Both steps must return 1. Because of the && short-circuit, load runs only after a successful
    // parse, and any failure collapses to 0 so callers can assert on 1.
    return tool.parse(text, ENCODING_UTF8) == 1 && tool.load(text, ENCODING_UTF8) == 1 ? 1 : 0;
}

// A failed getXmlText is recorded as a test failure without stopping the test, and the still-empty
// string is returned.
std::string printed(MemXmlConfigureTool& tool)
{
    std::string text;
    EXPECT_EQ(1, tool.getXmlText(text));
    return text;
}

TEST(MemXmlConfigureToolTest, LoadChecksTheRoot)
{
    struct Case
    {
        const char* text;
        int loaded;
    };
    // These cases show that load matches the element name Configure and the attribute name as
    // case-sensitive. An empty name value still loads, and a leading comment is skipped. Text with
    // no element, or with an unclosed one, gives 0.
    const Case cases[] = {
        {"<Configure name=\"\" />", 1},
        {"<!-- c --><Configure name=\"x\"><ConfigItem/></Configure>", 1},
        {"<configure name=\"x\" />", 0},
        {"<Configure />", 0},
        {"<Configure Name=\"x\" />", 0},
        {"<!-- no element -->", 0},
        {"<Configure name=\"x\">", 0},
    };
    for (const Case& test : cases) {
        MemXmlConfigureTool tool;
        // load is called here without parse, so the result reflects load alone.
        EXPECT_EQ(test.loaded, tool.load(test.text, ENCODING_UTF8)) << test.text;
    }
}

TEST(MemXmlConfigureToolTest, WrittenTextDeclaresUtf8UnlessThatWouldMislabelItsBytes)
{
    struct Case
    {
        std::string text;
        std::string printed;
    };
    const std::string gbName = "\xD6\xD0\xCE\xC4"; // two GB2312 characters
    const std::string utf8Name = "\xE4\xB8\xAD";   // one UTF-8 character
    // The expected texts show a newline printed after each top-level node. They also show an UTF-8
    // label printed in lower case, and no standalone attribute printed when the input had none.
    const Case cases[] = {
        // Plain ASCII reads the same in either encoding: relabelled.
        {std::string(GB2312_DECLARATION) + "<Configure name=\"a\" />",
         std::string(UTF8_DECLARATION) + "<Configure name=\"a\" />\n"},
        {std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><Configure name=\"" + utf8Name + "\" />"),
         std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Configure name=\"" + utf8Name + "\" />\n")},
        // GB2312 bytes keep their label.
        {std::string(GB2312_DECLARATION) + "<Configure name=\"" + gbName + "\" />",
         std::string(GB2312_DECLARATION) + "<Configure name=\"" + gbName + "\" />\n"},
        // No declaration: printed as it is.
        {"<Configure name=\"a\" />", "<Configure name=\"a\" />\n"},
        // A comment first: the declaration after it is the one relabelled.
        {std::string("<!-- c -->") + GB2312_DECLARATION + "<Configure name=\"a\" />",
         std::string("<!-- c -->\n") + UTF8_DECLARATION + "<Configure name=\"a\" />\n"},
    };
    for (const Case& test : cases) {
        MemXmlConfigureTool tool;
        // ASSERT returns from the test body, so the first case that fails to read ends the whole
        // loop.
        ASSERT_EQ(1, read(tool, test.text)) << test.text;
        EXPECT_EQ(test.printed, printed(tool)) << test.text;
    }
}

// Text read as UTF-8, by its label or by a byte-order mark (before another
// label or without any), is printed only when its bytes are UTF-8 as
// RFC 3629 has it: strict readers refuse anything else.
TEST(MemXmlConfigureToolTest, TextReadAsUtf8IsPrintedOnlyWhenItsBytesAreUtf8)
{
    const std::string bom = "\xEF\xBB\xBF";
    const auto named = [](const std::string& name) { return "<Configure name=\"" + name + "\" />\n"; };
    const std::string gbName = "\xD6\xD0\xCE\xC4";
    // A null pointer marks a case whose print must fail; every other case names its exact expected
    // output.
    const char* const REFUSED = nullptr;
    const struct
    {
        const char* what;
        std::string text;
        const char* printed; // REFUSED: getXmlText fails
    } cases[] = {
        {"a byte-order mark before a gb2312 label", bom + GB2312_DECLARATION + named(gbName), REFUSED},
        {"a byte-order mark without declaration, GB2312 bytes", bom + named(gbName), REFUSED},
        {"a byte-order mark without declaration, UTF-8 bytes", bom + named("\xE4\xB8\xAD"),
         "<Configure name=\"\xE4\xB8\xAD\" />\n"},
        {"the last character, U+10FFFF", UTF8_DECLARATION + named("\xF4\x8F\xBF\xBF"),
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n<Configure name=\"\xF4\x8F\xBF\xBF\" />\n"},
        {"a five-byte form", UTF8_DECLARATION + named("b\xF8\x88\x80\x80\x80"), REFUSED},
        {"a six-byte form", UTF8_DECLARATION + named("\xFC\x84\x80\x80\x80\x80"), REFUSED},
        {"above U+10FFFF", UTF8_DECLARATION + named("c\xF4\x90\x80\x80"), REFUSED},
        {"a surrogate", UTF8_DECLARATION + named("\xED\xA0\x80"), REFUSED},
        {"an overlong '/'", UTF8_DECLARATION + named("\xC0\xAF"), REFUSED},
        {"an overlong three-byte form", UTF8_DECLARATION + named("\xE0\x80\xAF"), REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemXmlConfigureTool tool;
        // Even the refused texts must read successfully, since their bytes are judged only when
        // printing.
        ASSERT_EQ(1, read(tool, c.text));
        // The sentinel lets the refused branch check that a failing getXmlText leaves its argument
        // unchanged.
        std::string out = "untouched";
        if (c.printed == REFUSED) {
            EXPECT_EQ(0, tool.getXmlText(out));
            EXPECT_EQ("untouched", out);
        } else {
            EXPECT_EQ(1, tool.getXmlText(out));
            EXPECT_EQ(c.printed, out);
        }
    }
}

TEST(MemXmlConfigureToolTest, CreateAppendsAfterTheOldContent)
{
    MemXmlConfigureTool tool;
    ASSERT_EQ(1, read(tool, "<Configure name=\"old\" />"));
    EXPECT_EQ(1, tool.create("HardwareConfig"));
    // The old document is printed first and the new one follows with a UTF-8 declaration, so
    // create adds a document rather than replacing the old one.
    EXPECT_EQ(std::string("<Configure name=\"old\" />\n") + UTF8_DECLARATION +
                  "<Configure name=\"HardwareConfig\" />\n",
              printed(tool));
    // The new root is the one that lookups and edits use.
    EXPECT_EQ(1, tool.addNode(SafePointer<XmlConfigureNode>(new XmlConfigureNode("n", ENCODING_UTF8))));
    SafePointer<XmlConfigureNode> node;
    // The old root has no child named n, so this lookup can succeed only through the node that
    // addNode just attached.
    EXPECT_EQ(1, tool.getConfigNode("n", node));
}

// A failed parse empties the document the root belonged to; a load whose
// root is not a configuration root keeps none, though its document holds one
// that the lookups would find.
TEST(MemXmlConfigureToolTest, WithoutARootLookupsEditsAndPrintsDoNothing)
{
    const struct
    {
        const char* name;
        // Each lambda must make parse or load return 0 while the tool still holds the earlier
        // valid document.
        std::function<int(MemXmlConfigureTool&)> fail;
    } failures[] = {
        {"a failed parse", [](MemXmlConfigureTool& tool) { return tool.parse("<Configure name=\"r\">", ENCODING_UTF8); }},
        {"another root",
         [](MemXmlConfigureTool& tool) {
             return tool.load("<Other name=\"r\"><Configure name=\"A\"/></Other>", ENCODING_UTF8);
         }},
        {"a root without a name",
         [](MemXmlConfigureTool& tool) {
             return tool.load("<Configure><Configure name=\"A\"/></Configure>", ENCODING_UTF8);
         }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        MemXmlConfigureTool tool;
        // The root first has a child A, so the zeros below show that the root was dropped, not
        // that A was missing.
        ASSERT_EQ(1, read(tool, "<Configure name=\"r\"><Configure name=\"A\"/></Configure>"));
        ASSERT_EQ(0, failure.fail(tool));
        SafePointer<XmlConfigureNode> node;
        XmlConfigureNodeList list;
        SafePointer<XmlConfigureNode> fresh(new XmlConfigureNode("n", ENCODING_UTF8));
        EXPECT_EQ(0, tool.getConfigNode("A", node));
        EXPECT_EQ(0, tool.getConfigNodeList("A", list));
        EXPECT_EQ(0, tool.getAllConfigNodeList(list));
        EXPECT_EQ(0, tool.addNode(fresh));
        EXPECT_EQ(0, tool.removeNode(fresh));
        EXPECT_EQ(0, tool.removeConfigNode("A"));
        // clear runs on a rootless tool here; the print still fails afterwards and the same
        // failure reason remains.
        tool.clear();
        std::string text = "untouched";
        EXPECT_EQ(0, tool.getXmlText(text));
        EXPECT_EQ("untouched", text);
        // The reason is compared as an exact string, so any change to the tool's wording breaks
        // this check.
        EXPECT_EQ("it holds no configuration document", tool.getFailureReason());
    }
}

TEST(MemXmlConfigureToolTest, LookupNodesCarryTheToolsCode)
{
    MemXmlConfigureTool tool;
    const std::string text = "<Configure name=\"r\"><Configure name=\"A\"/></Configure>";
    // parse and load are called directly with GB2312, because the read helper always passes UTF-8.
    ASSERT_EQ(1, tool.parse(text, ENCODING_GB2312));
    ASSERT_EQ(1, tool.load(text, ENCODING_GB2312));
    SafePointer<XmlConfigureNode> node;
    ASSERT_EQ(1, tool.getConfigNode("A", node));
    // A node returned by a lookup takes the encoding the tool was loaded with, not a fixed one.
    EXPECT_EQ(ENCODING_GB2312, node->getEncoding());
    EXPECT_FALSE(tool.isUtf8());
}
} // namespace
