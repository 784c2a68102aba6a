#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>
#include <vector>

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
    return XmlParseScan::scan(text, encoding, maxDepth).m_findings.m_bTooDeep;
}

/// What a scan finds in a text, padded as every parse of the framework is.
XmlParseScan::Result scanOf(const std::string& text, TiXmlEncoding encoding)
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
        {"<?xml-stylesheet href=\"s\"?><?xml version=\"1.0\"?><a/>", true},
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
                  XmlParseScan::scan(padded.c_str(), TIXML_ENCODING_UNKNOWN, 10).m_findings.m_bInstructionAsDeclaration);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(c.text, TIXML_ENCODING_UNKNOWN)) << document.ErrorDesc();
        EXPECT_EQ(c.instruction, document.Misread().m_bInstructionAsDeclaration);
    }
    // Each parse into an empty document starts afresh.
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem("<?xml-stylesheet href=\"s\"?><a/>"));
    ASSERT_TRUE(document.LoadMem("<a/>"));
    EXPECT_FALSE(document.Misread().m_bInstructionAsDeclaration);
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
        // A text of references to white space is taken for blank.
        {"<a>&#32;</a>", TIXML_ENCODING_UTF8, true},
        {"<a>&#x9;&#10;</a>", TIXML_ENCODING_LEGACY, true},
        {"<a>&#32;x</a>", TIXML_ENCODING_UTF8, false},
        // A reference above 0x7F is held as bytes above 0x7F, never as the
        // white space its low byte would be (LF VT, TAB, space, CR VT).
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a>&#x4E0A;&#x4E0B;</a>", TIXML_ENCODING_UNKNOWN, false},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a>&#19977;</a>", TIXML_ENCODING_LEGACY, false},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>&#x2020;</a>", TIXML_ENCODING_UNKNOWN, false},
        {"<?xml version=\"1.0\" encoding=\"GB18030\"?><a>&#39181;&#16139;</a>", TIXML_ENCODING_LEGACY, false},
        {"<a b=\"&#32;\"/>", TIXML_ENCODING_UTF8, false},
        // The parse ends at a top-level byte that begins no node.
        {"<a/>x<b/>", TIXML_ENCODING_UTF8, true},
        {"<a/>\n<!-- c -->\n", TIXML_ENCODING_LEGACY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.encoding) + (": " + testing::PrintToString(c.text)));
        EXPECT_EQ(c.leavesOut, scanOf(c.text, c.encoding).m_findings.m_bLeavesOutText);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(c.text.c_str(), c.encoding)) << document.ErrorDesc();
        EXPECT_EQ(c.leavesOut, document.Misread().m_bLeavesOutText);
        EXPECT_EQ(!c.leavesOut, document.CanBePrintedAsRead());
    }
}

// The references above 0x7F that a reading which is not UTF-8 decodes, where
// the library would keep the low byte of the value: each with its place and
// the character it names. References that the library does not decode (in
// comments, CDATA sections, instructions and DOCTYPEs) are text; a
// reference above U+10FFFF names no character in any reading.
TEST(XmlParseScanTest, ListsTheReferencesAReadingThatIsNotUtf8Decodes)
{
    const struct
    {
        std::string text;
        TiXmlEncoding encoding;
        std::vector<uint32_t> characters;
        bool namesNoCharacter;
    } cases[] = {
        {"<a b=\"&#x4E2D;\"/>", TIXML_ENCODING_LEGACY, {0x4E2D}, false},
        {"<a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UTF8, {}, false},
        {"<a b=\"&#xE9;&#233;&#x80;x&#x7F;&#65;&#x0A;\"/>", TIXML_ENCODING_LEGACY, {0xE9, 0xE9, 0x80}, false},
        {"<a>caf&#xE9;</a>", TIXML_ENCODING_LEGACY, {0xE9}, false},
        {"<a b=\"&#x10FFFF;\">&#1114111;</a>", TIXML_ENCODING_LEGACY, {0x10FFFF, 0x10FFFF}, false},
        {"<!-- &#233; --><a/>", TIXML_ENCODING_LEGACY, {}, false},
        {"<!-- &#X4E2D; --><a/>", TIXML_ENCODING_LEGACY, {}, false},
        {"<a><![CDATA[&#233;]]></a>", TIXML_ENCODING_LEGACY, {}, false},
        {"<?xml-stylesheet href=\"&#233;\"?><a/>", TIXML_ENCODING_LEGACY, {}, false},
        {"<!DOCTYPE a [<!ENTITY e \"&#233;\">]><a/>", TIXML_ENCODING_LEGACY, {}, false},
        {"<a b=&#233;/>", TIXML_ENCODING_LEGACY, {}, false},
        // In UTF-8 a lead byte takes the '&' into its character.
        {"<a b=\"\xB5\xCF&#x4E2D;\"/>", TIXML_ENCODING_UTF8, {}, false},
        {"<a b=\"\xB5\xCF&#x4E2D;\"/>", TIXML_ENCODING_LEGACY, {0x4E2D}, false},
        // A detecting parse reads byte for byte until a declaration chooses.
        {"<a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UNKNOWN, {0x4E2D}, false},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UNKNOWN, {0x4E2D}, false},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a b=\"&#x4E2D;\"/>", TIXML_ENCODING_UNKNOWN, {}, false},
        // A declaration's are not held, but refused (see below).
        {"<?xml version=\"1.0\" encoding=\"&#xE9;\"?><a/>", TIXML_ENCODING_UNKNOWN, {}, false},
        // Digits that the library's sum would wrap (to U+00E9, ')' and ')').
        {"<a b=\"&#x1000000E9;\"/>", TIXML_ENCODING_UTF8, {}, true},
        {"<a b=\"&#x100000029;\"/>", TIXML_ENCODING_LEGACY, {}, true},
        {"<a>&#4294967337;</a>", TIXML_ENCODING_UNKNOWN, {}, true},
        {"<a b=\"&#x110000;\"/>", TIXML_ENCODING_UTF8, {}, true},
        {"<a b=\"&#x200000;\"/>", TIXML_ENCODING_UTF8, {}, true},
        {"<a b=\"&#x0000000000000041;\"/>", TIXML_ENCODING_UTF8, {}, false},
        {"<!-- &#x110000; --><a/>", TIXML_ENCODING_UTF8, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nameOf(c.encoding) + (": " + testing::PrintToString(c.text)));
        const XmlParseScan::Result scanned = scanOf(c.text, c.encoding);
        std::vector<uint32_t> characters;
        for (const XmlParseScan::Reference& reference : scanned.m_references) {
            characters.push_back(reference.m_nCharacter);
            // Each reference lies where the text spells it.
            const std::string spelt = c.text.substr(reference.m_nOffset, reference.m_nLength);
            EXPECT_EQ('&', spelt.front());
            EXPECT_EQ(';', spelt.back());
        }
        EXPECT_EQ(c.characters, characters);
        EXPECT_EQ(c.namesNoCharacter, scanned.m_findings.m_bNamesNoCharacter);
    }
}

// What no reading holds as the text says: a reference the library reads
// with another extent or other digits than XML spells, one that names no
// character, and one in a declaration; in every encoding. The values and
// texts that hold a listed reference are listed with it.
TEST(XmlParseScanTest, TellsReferencesNoReadingHoldsAsTheTextSays)
{
    enum Finding { NONE, MISSPELT, NO_CHARACTER, IN_DECLARATION };
    const struct
    {
        std::string text;
        Finding finding;
        std::vector<std::string> holders; // in a reading that is not UTF-8
    } cases[] = {
        {"<a b=\"&#x4E2D\" c=\"&#x4E2D;.ini\"/>", MISSPELT, {}},
        {"<a b=\"&#xE9x4E2D;\"/>", MISSPELT, {}},
        {"<a b=\"&#12#20013;\"/>", MISSPELT, {}},
        {"<a>x&#x4E2D&#x6587;</a>", MISSPELT, {}},
        {"<a b=\"&#x;\"/>", MISSPELT, {}},
        {"<a b=\"&#;\"/>", MISSPELT, {}},
        {"<a b=\"&#0;\"/>", NO_CHARACTER, {}},
        {"<a>&#xD800;</a>", NO_CHARACTER, {}},
        {"<a b=\"&#57343;\"/>", NO_CHARACTER, {}},
        {"<?xml version=\"1.0\" encoding=\"GB&#x4E4B;\"?><a/>", IN_DECLARATION, {}},
        {"<?xml version=\"1&#46;0\"?><a/>", IN_DECLARATION, {}},
        {"<a><?xml version=\"1.0\" encoding=\"&#x41;\"?></a>", IN_DECLARATION, {}},
        // Spelt whole, naming characters; quoted elsewhere, no references.
        {"<a b=\"x&#x4E2D;y\" c=\"&#65;\">\n  t&#20013;\n</a>", NONE, {"x&#x4E2D;y", "t&#20013;\n"}},
        {"<!-- &#x4E2D &#0; --><a><![CDATA[&#x;]]><?pi &#0;?></a>", NONE, {}},
        {"<a b=&#0; c=\"&#x41;\"/>", NONE, {}},
    };
    for (const auto& c : cases) {
        for (const TiXmlEncoding encoding : {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY, TIXML_ENCODING_UNKNOWN}) {
            SCOPED_TRACE(nameOf(encoding) + (": " + testing::PrintToString(c.text)));
            const XmlParseScan::Result scanned = scanOf(c.text, encoding);
            EXPECT_EQ(c.finding == MISSPELT, scanned.m_findings.m_bMisspeltReference);
            EXPECT_EQ(c.finding == NO_CHARACTER, scanned.m_findings.m_bNamesNoCharacter);
            EXPECT_EQ(c.finding == IN_DECLARATION, scanned.m_findings.m_bReferenceInDeclaration);
            std::vector<std::string> holders;
            for (const XmlParseScan::Span& holder : scanned.m_holders)
                holders.push_back(c.text.substr(holder.m_nOffset, holder.m_nLength));
            EXPECT_EQ(encoding == TIXML_ENCODING_UTF8 ? std::vector<std::string>{} : c.holders, holders);
        }
    }
}

// The label of a text: the encoding of its first top-level declaration, as
// the library reads it (the attribute's name in any case, entities decoded).
TEST(XmlParseScanTest, ReadsTheLabelOfTheFirstDeclaration)
{
    const struct
    {
        std::string text;
        bool declared;
        const char* label;
    } cases[] = {
        {"<a/>", false, ""},
        {"<?xml version=\"1.0\"?><a/>", true, ""},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a/>", true, "gb2312"},
        {"<?xml version=\"1.0\" ENCODING=\"GBK\"?><a/>", true, "GBK"},
        {"<?xml version=\"1.0\" Encoding='gb&#x32;312'?><a/>", true, "gb2312"},
        {"<!-- c --><?xml encoding=\"iso-8859-1\"?><?xml encoding=\"utf-8\"?><a/>", true, "iso-8859-1"},
        {"<a><?xml encoding=\"gb2312\"?></a>", false, ""},
        {"<?xml-stylesheet encoding=\"big5\"?><a/>", true, "big5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY}) {
            const XmlParseScan::Result scanned = scanOf(c.text, encoding);
            EXPECT_EQ(c.declared, scanned.m_bDeclared);
            EXPECT_EQ(c.label, scanned.m_strLabel);
            KwXmlDocument document;
            ASSERT_TRUE(document.LoadMem(c.text, encoding)) << document.ErrorDesc();
            const TiXmlDeclaration* declaration = document.FirstDeclaration();
            EXPECT_EQ(c.declared, declaration != nullptr);
            if (declaration != nullptr) {
                EXPECT_EQ(c.label, std::string(declaration->Encoding()));
            }
        }
    }
}

// XML ends a processing instruction at "?>", the library at its first '>'.
TEST(XmlParseScanTest, TellsInstructionsTheLibraryEndsEarly)
{
    const struct
    {
        const char* text;
        bool early;
    } cases[] = {
        {"<a><?pi a>b?></a>", true},
        {"<a><?pi a?b>c?></a>", true},
        {"<a><?>?></a>", true},
        {"<a><?pi ab?></a>", false},
        {"<a><?pi?></a>", false},
        {"<?pi a>b?><a/>", true},
        {"<!DOCTYPE a><a/>", false},
        {"<a><!-- <?pi a>b?> --></a>", false},
        {"<a b=\"<?pi a>b?>\"/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.early, scanOf(c.text, TIXML_ENCODING_UTF8).m_findings.m_bEndsInstructionEarly);
    }
}
