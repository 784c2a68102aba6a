#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>

#include "xml/KwXmlDocument.h"
#include "xml/XmlParseScan.h"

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

bool deeperThan(const char* text, TiXmlEncoding encoding, int maxDepth)
{
    return XmlParseScan::scan(text, encoding, maxDepth).m_bTooDeep;
}

/// The findings in a text, padded as every parse of the framework is.
XmlParseScan::Findings scanOf(const std::string& text, TiXmlEncoding encoding)
{
    const std::string padded = text + std::string(KwXmlDocument::PARSE_PADDING, '\0');
    return XmlParseScan::scan(padded.c_str(), encoding, KwXmlDocument::MAX_NESTING);
}

const char* nameOf(TiXmlEncoding encoding)
{
    switch (encoding) {
    case TIXML_ENCODING_UTF8:
        return "UTF-8";
    case TIXML_ENCODING_LEGACY:
        return "legacy";
    default:
        return "detecting";
    }
}
} // namespace

TEST(XmlParseScanTest, SeesEveryElementTheLibraryEnters)
{
    // Against the library itself: the scan may see deeper than the library
    // gets (past a point where the parse stops with an error), never less
    // deep; for a text that parses it sees exactly as deep, also where a
    // detecting parse goes on in the encoding its declaration chose.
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
                EXPECT_TRUE(deeperThan(text.c_str(), encoding, depth - 1)) << shown;
            }
            if (!document.Error()) {
                EXPECT_FALSE(deeperThan(text.c_str(), encoding, depth)) << shown;
            }
        }
    }
}

TEST(XmlParseScanTest, CountsTheRootAsOne)
{
    EXPECT_FALSE(deeperThan("<a/>", TIXML_ENCODING_UTF8, 1));
    EXPECT_TRUE(deeperThan("<a/>", TIXML_ENCODING_UTF8, 0));
    EXPECT_FALSE(deeperThan("<a><b/></a><c/>", TIXML_ENCODING_UTF8, 2));
    EXPECT_TRUE(deeperThan("<a><b/></a><c/>", TIXML_ENCODING_UTF8, 1));
    EXPECT_FALSE(deeperThan("", TIXML_ENCODING_UTF8, 0));
    EXPECT_FALSE(deeperThan(nullptr, TIXML_ENCODING_UTF8, 0));
}

// The library takes every processing instruction whose name begins with
// "xml", in any case, for a declaration; a declaration proper is named
// exactly "xml". Markup inside comments, CDATA sections and values is none.
TEST(XmlParseScanTest, TellsInstructionsTakenForDeclarations)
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
                  XmlParseScan::scan(padded.c_str(), TIXML_ENCODING_UNKNOWN, 10).m_bInstructionAsDeclaration);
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

// What the library's reading leaves out of what it holds, in the encodings
// that read it so; the same bytes elsewhere, or in the other reading, stay.
TEST(XmlParseScanTest, TellsTextTheReadingLeavesOut)
{
    const std::string feff = "\xEF\xBB\xBF";
    const struct
    {
        std::string text;
        TiXmlEncoding encoding;
        bool leavesOut;
    } cases[] = {
        // UTF-8 skips U+FEFF, U+FFFE and U+FFFF wherever it skips white space.
        {feff + "<a/>", TIXML_ENCODING_UTF8, false},
        {feff + "<a/>", TIXML_ENCODING_UNKNOWN, false},
        {feff + feff + "<a/>", TIXML_ENCODING_UTF8, true},
        {"<a>" + feff + "x</a>", TIXML_ENCODING_UTF8, true},
        {"<a>\xEF\xBF\xBEx</a>", TIXML_ENCODING_UTF8, true},
        {"<a>\xEF\xBF\xBFx</a>", TIXML_ENCODING_UTF8, true},
        {"<a>x<!--c--> " + feff + "y</a>", TIXML_ENCODING_UTF8, true},
        {"<?xml version=\"1.0\"?>\n" + feff + "<a/>", TIXML_ENCODING_UTF8, true},
        {"<a " + feff + "b=\"1\"/>", TIXML_ENCODING_UTF8, true},
        {"<a>x " + feff + "y</a>", TIXML_ENCODING_UTF8, false},
        {"<a b=\"" + feff + "x\"/>", TIXML_ENCODING_UTF8, false},
        {"<a><!--" + feff + "--></a>", TIXML_ENCODING_UTF8, false},
        {"<a>" + feff + "x</a>", TIXML_ENCODING_LEGACY, false},
        // A detecting parse skips them in the encoding its declaration chose.
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>" + feff + "x</a>", TIXML_ENCODING_UNKNOWN, true},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a>" + feff + "x</a>", TIXML_ENCODING_UNKNOWN, false},
        {"<?xml version=\"1.0\" encoding='&#x55;TF-8'?><a>" + feff + "x</a>", TIXML_ENCODING_UNKNOWN, true},
        // An '&' that begins no known entity is dropped; known ones are read.
        {"<a b=\"AT&T\"/>", TIXML_ENCODING_UTF8, true},
        {"<a>AT&T</a>", TIXML_ENCODING_LEGACY, true},
        {"<a b=\"&nbsp;\"/>", TIXML_ENCODING_UTF8, true},
        {"<a b=\"&amp;&lt;&gt;&quot;&apos;&#38;\">&amp;</a>", TIXML_ENCODING_UTF8, false},
        // A lead byte of UTF-8 takes the '&' into its character.
        {"<a b=\"\xC3&\"/>", TIXML_ENCODING_UTF8, false},
        {"<a b=\"\xC3&\"/>", TIXML_ENCODING_LEGACY, true},
        {"<a><![CDATA[&]]><!-- & --></a>", TIXML_ENCODING_UTF8, false},
        {"<a b=\"&#x200000;\"/>", TIXML_ENCODING_UTF8, true},
        {"<a b=\"&#x1FFFFF;\"/>", TIXML_ENCODING_UTF8, false},
        // A text of references to white space is taken for blank.
        {"<a>&#32;</a>", TIXML_ENCODING_UTF8, true},
        {"<a>&#x9;&#10;</a>", TIXML_ENCODING_LEGACY, true},
        {"<a>&#32;x</a>", TIXML_ENCODING_UTF8, false},
        {"<a b=\"&#32;\"/>", TIXML_ENCODING_UTF8, false},
        // The parse ends at a top-level byte that begins no node.
        {"<a/>x<b/>", TIXML_ENCODING_UTF8, true},
        {"<a/>\n<!-- c -->\n", TIXML_ENCODING_LEGACY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.encoding) + (": " + testing::PrintToString(c.text)));
        EXPECT_EQ(c.leavesOut, scanOf(c.text, c.encoding).m_bLeavesOutText);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(c.text.c_str(), c.encoding)) << document.ErrorDesc();
        EXPECT_EQ(c.leavesOut, document.LeftOutText());
        EXPECT_EQ(!c.leavesOut, document.CanBePrintedAsRead());
    }
}

// A reading that is not UTF-8 holds a numeric reference as the low byte of
// its value: right only up to 0x7F. References that the library does not
// decode (in comments, CDATA sections, instructions and DOCTYPEs) are text.
TEST(XmlParseScanTest, TellsReferencesALegacyReadingCuts)
{
    const struct
    {
        std::string text;
        TiXmlEncoding encoding;
        bool cuts;
    } cases[] = {
        {"<a b=\"&#x4E2D;\"/>", TIXML_ENCODING_LEGACY, true},
        {"<a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UTF8, false},
        {"<a b=\"&#xE9;\"/>", TIXML_ENCODING_LEGACY, true},
        {"<a b=\"&#233;\"/>", TIXML_ENCODING_LEGACY, true},
        {"<a b=\"&#x80;\"/>", TIXML_ENCODING_LEGACY, true},
        {"<a b=\"&#x7F;&#65;&#x0A;\"/>", TIXML_ENCODING_LEGACY, false},
        {"<a>caf&#xE9;</a>", TIXML_ENCODING_LEGACY, true},
        {"<a b=\"&#x200000;\"/>", TIXML_ENCODING_LEGACY, true},
        {"<!-- &#233; --><a/>", TIXML_ENCODING_LEGACY, false},
        {"<!-- &#X4E2D; --><a/>", TIXML_ENCODING_LEGACY, false},
        {"<a><![CDATA[&#233;]]></a>", TIXML_ENCODING_LEGACY, false},
        {"<?xml-stylesheet href=\"&#233;\"?><a/>", TIXML_ENCODING_LEGACY, false},
        {"<!DOCTYPE a [<!ENTITY e \"&#233;\">]><a/>", TIXML_ENCODING_LEGACY, false},
        // In UTF-8 a lead byte takes the '&' into its character.
        {"<a b=\"\xB5\xCF&#x4E2D;\"/>", TIXML_ENCODING_UTF8, false},
        {"<a b=\"\xB5\xCF&#x4E2D;\"/>", TIXML_ENCODING_LEGACY, true},
        // A detecting parse reads byte for byte until a declaration chooses.
        {"<a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UNKNOWN, true},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UNKNOWN, true},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UNKNOWN, false},
        {"<?xml version=\"1.0\" encoding=\"&#xE9;\"?><a/>", TIXML_ENCODING_UNKNOWN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.encoding) + (": " + testing::PrintToString(c.text)));
        EXPECT_EQ(c.cuts, scanOf(c.text, c.encoding).m_bCutsReference);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(c.text.c_str(), c.encoding)) << document.ErrorDesc();
        EXPECT_EQ(c.cuts, document.CutReference());
    }
}
