#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>

#include "xml/KwXmlDocument.h"
#include "xml/XmlNestingScan.h"

namespace
{
// How deep the elements of what the library built lie; the library links
// what it has parsed also when it stops with an error.
int elementDepth(const TiXmlNode& node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
        const int depth = elementDepth(*child) + (child->ToElement() != nullptr ? 1 : 0);
        if (depth > deepest)
            deepest = depth;
    }
    return deepest;
}

// Pieces that move the library's parse between values, texts and markup:
// quotes, entities that reach to the next ';', UTF-8 lead bytes that step
// over what follows, byte-order marks the library takes for white space,
// comments, CDATA sections, declarations and embedded NUL bytes.
const char* const PIECES[] = {
    "<", ">", "/", "\"", "'", "=", "a", "b", " ", "\n", "&#x", "&#", "1", ";", "x", "&amp;",
    "\xE7", "\xC3", "\xF0", "\xEF\xBB\xBF", "<!--", "-->", "<![CDATA[", "]]>", "<!", "<?xml",
    " encoding=\"utf-8\"", " encoding=\"gb2312\"", "?>", "<a>", "<a>", "<a>", "</a>", "<b>", "</b>",
    "<a x=\"", "\">", "/>", "<c d=\"\xE7\">", "<e f=''>", "",
};
constexpr size_t PIECE_COUNT = sizeof PIECES / sizeof PIECES[0];

// A text of random pieces (the empty piece stands for a NUL byte), padded as
// every parse of the framework is.
std::string randomText(std::mt19937& random)
{
    std::string text;
    const unsigned pieces = random() % 120;
    for (unsigned i = 0; i < pieces; ++i) {
        const char* piece = PIECES[random() % PIECE_COUNT];
        text += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    text.append(KwXmlDocument::PARSE_PADDING, '\0');
    return text;
}
} // namespace

TEST(XmlNestingScanTest, SeesEveryElementTheLibraryEnters)
{
    // Against the library itself: the scan may see deeper than the library
    // gets (past a point where the parse stops with an error, or along the
    // encoding a detecting parse did not choose), never less deep; for a
    // text that parses with a fixed encoding it sees exactly as deep.
    std::mt19937 random(20261212);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = randomText(random);
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
            TiXmlDocument document;
            document.Parse(text.c_str(), nullptr, encoding);
            const int depth = elementDepth(document);
            const std::string shown = "encoding " + std::to_string(encoding) + ", depth " +
                                      std::to_string(depth) + ": " + testing::PrintToString(text);
            if (depth > 0) {
                EXPECT_TRUE(XmlNestingScan::isDeeperThan(text.c_str(), encoding, depth - 1)) << shown;
            }
            if (!document.Error() && encoding != TIXML_ENCODING_UNKNOWN) {
                EXPECT_FALSE(XmlNestingScan::isDeeperThan(text.c_str(), encoding, depth)) << shown;
            }
        }
    }
}

TEST(XmlNestingScanTest, CountsTheRootAsOne)
{
    EXPECT_FALSE(XmlNestingScan::isDeeperThan("<a/>", TIXML_ENCODING_UTF8, 1));
    EXPECT_TRUE(XmlNestingScan::isDeeperThan("<a/>", TIXML_ENCODING_UTF8, 0));
    EXPECT_FALSE(XmlNestingScan::isDeeperThan("<a><b/></a><c/>", TIXML_ENCODING_UTF8, 2));
    EXPECT_TRUE(XmlNestingScan::isDeeperThan("<a><b/></a><c/>", TIXML_ENCODING_UTF8, 1));
    EXPECT_FALSE(XmlNestingScan::isDeeperThan("", TIXML_ENCODING_UTF8, 0));
    EXPECT_FALSE(XmlNestingScan::isDeeperThan(nullptr, TIXML_ENCODING_UTF8, 0));
}

// The library takes every processing instruction whose name begins with
// "xml", in any case, for a declaration; a declaration proper is named
// exactly "xml". Markup inside comments, CDATA sections and values is none.
TEST(XmlNestingScanTest, TellsInstructionsTakenForDeclarations)
{
    const struct
    {
        const char* text;
        bool instruction;
    } cases[] = {
        {"<?xml version=\"1.0\"?><a/>", false},
        {"<?xml\tversion=\"1.0\"?><a/>", false},
        {"<?xml?><a/>", false},
        {"<?xml-stylesheet version=\"1.0\" href=\"style.xsl\"?><a/>", true},
        {"<?xml-model version=\"1.0\" href=\"m.rng\"?><a/>", true},
        {"<?XML version=\"1.0\"?><a/>", true},
        {"<?xmlfoo?><a/>", true},
        {"<?xml version=\"1.0\"?><a/><?xml-stylesheet href=\"s\"?>", true},
        {"<a><?xml-stylesheet href=\"s\"?></a>", true},
        {"<!-- <?xml-stylesheet href=\"s\"?> --><a/>", false},
        {"<a><![CDATA[<?xml-stylesheet?>]]></a>", false},
        {"<a title=\"<?xml-stylesheet?>\"/>", false},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a b=\"\xB5\xCF\"/><?xml-x?>", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string padded = c.text + std::string(KwXmlDocument::PARSE_PADDING, '\0');
        EXPECT_EQ(c.instruction,
                  XmlNestingScan::scan(padded.c_str(), TIXML_ENCODING_UNKNOWN, 10).m_bInstructionAsDeclaration);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(c.text, TIXML_ENCODING_UNKNOWN)) << document.ErrorDesc();
        EXPECT_EQ(c.instruction, document.TookInstructionForDeclaration());
    }
    // Each parse into an empty document starts afresh.
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem("<?xml-stylesheet href=\"s\"?><a/>"));
    ASSERT_TRUE(document.LoadMem("<a/>"));
    EXPECT_FALSE(document.TookInstructionForDeclaration());
}
