#include <gtest/gtest.h>

#include <string>

#include "xml/KwXmlDocument.h"
#include "xml/TextInLabelCharset.h"
#include "xml/XmlParseScan.h"

// A text's character references put in as the bytes of its label's charset,
// the checks that the charset reads what holds them and the CDATA sections,
// and places in the new text mapped back to the text as it was scanned.

namespace
{
XmlParseScan::Result scanOf(const std::string& padded)
{
    return XmlParseScan::scan(padded.c_str(), TIXML_ENCODING_LEGACY, KwXmlDocument::MAX_NESTING);
}
} // namespace

TEST(TextInLabelCharset, PutsInEachReferencesBytesAndMapsPlacesBack)
{
    const std::string text = "<?xml encoding=\"gb2312\"?><a b=\"x&#x4E2D;y&#233;\">&#20013;</a>";
    const std::string padded = text + std::string(KwXmlDocument::PARSE_PADDING, '\0');
    const XmlParseScan::Result scanned = scanOf(padded);
    ASSERT_EQ(3u, scanned.m_references.size());
    TextInLabelCharset inCharset(scanned.m_strLabel);
    ASSERT_EQ(TextInLabelCharset::Outcome::BUILT, inCharset.build(padded.c_str(), scanned, 2));
    const std::string built = "<?xml encoding=\"gb2312\"?><a b=\"x\xD6\xD0y\xA8\xA6\">\xD6\xD0</a>";
    EXPECT_EQ(built, std::string(inCharset.text()));
    EXPECT_EQ(std::string(2, '\0'), std::string(inCharset.text() + built.size(), 2));
    // The value's x and y, in the text built and in the text scanned.
    const size_t x = built.find("\"x") + 1;
    const size_t y = built.find("y\xA8");
    const size_t textX = text.find("\"x") + 1;
    const size_t textY = text.find("y&");
    const size_t close = built.find("</a>");
    const struct
    {
        size_t inBuilt;
        size_t inText;
    } places[] = {
        {0, 0},
        {x, textX},
        {x + 1, text.find("&#x4E2D;")}, // where the first reference begins
        {x + 2, textY},                 // inside its bytes: past the reference
        {y, textY},
        {close, text.find("</a>")},
        {built.size(), text.size()},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.inBuilt);
        EXPECT_EQ(place.inText, inCharset.originalOffset(place.inBuilt));
    }
}

TEST(TextInLabelCharset, TellsWhyATextCannotBeBuilt)
{
    using Outcome = TextInLabelCharset::Outcome;
    const struct
    {
        std::string text;
        Outcome outcome;
    } cases[] = {
        {"<?xml encoding=\"iso-8859-1\"?><a b=\"&#xE9;&#x4E2D;\"/>", Outcome::LACKS_CHARACTER},
        {"<?xml encoding=\"x-none\"?><a b=\"&#xE9;\"/>", Outcome::NO_CHARSET},
        {"<?xml encoding=\"utf-16\"?><a b=\"&#xE9;\"/>", Outcome::NO_CHARSET},
        // D6 D6 and D0 D0 are GB2312 characters of their own: the bytes
        // beside the reference would take its bytes into other characters.
        {"<?xml encoding=\"gb2312\"?><a b=\"\xD6&#x4E2D;\xD0\"/>", Outcome::JOINS_NEIGHBOURS},
        {"<?xml encoding=\"gb2312\"?><a b=\"\xB0&#x4E2D;\"/>", Outcome::JOINS_NEIGHBOURS},
        {"<?xml encoding=\"gb2312\"?><a>&#x4E2D;\xD0</a>", Outcome::JOINS_NEIGHBOURS},
        // A lead byte of Big5 before a reference below 0x80: A4 26 is no
        // Big5 character, whatever the library makes of it.
        {"<?xml encoding=\"big5\"?><a b=\"\xA4&#93;&#x4E2D;\"/>", Outcome::JOINS_NEIGHBOURS},
        // Whole characters on either side, in another value too.
        {"<?xml encoding=\"gb2312\"?><a b=\"\xD6\xD0&#x4E2D;\xD6\xD0\" c=\"\xB0\"/>", Outcome::BUILT},
        {"<?xml encoding=\"big5\"?><a b=\"\xA4\x5D&#x4E2D;\"/>", Outcome::BUILT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const std::string padded = c.text + std::string(KwXmlDocument::PARSE_PADDING, '\0');
        const XmlParseScan::Result scanned = scanOf(padded);
        TextInLabelCharset inCharset(scanned.m_strLabel);
        EXPECT_EQ(c.outcome, inCharset.build(padded.c_str(), scanned, 0));
    }
}

// In Big5, GBK and Shift_JIS a character's second byte may be ']': the
// library ends a CDATA section at the first "]]>", inside such a character.
TEST(TextInLabelCharset, TellsACdataSectionEndedInsideACharacter)
{
    const struct
    {
        const char* label;
        std::string section;
        bool atCharacters;
    } cases[] = {
        // One character, "]>", the end: the library ends the section at the
        // "]]>" that begins with the character's second byte.
        {"big5", "\xA4]]>]]>", false},     // A4 5D
        {"gbk", "\x81]]>]]>", false},      // 81 5D
        {"shift_jis", "\x83]]>]]>", false}, // 83 5D
        {"big5", "\xA4]]]>", true},        // the section ends after A4 5D
        {"gbk", "\xD6\xD0]]>", true},
        {"iso-8859-1", "caf\xE9]]>", true},
        {"x-none", "\xA4]]>]]>", true}, // no charset to tell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + (", " + testing::PrintToString(c.section)));
        const std::string text = "<?xml version=\"1.0\" encoding=\"" + std::string(c.label) + "\"?><a><![CDATA[" +
                                 c.section + "</a>";
        const std::string padded = text + std::string(KwXmlDocument::PARSE_PADDING, '\0');
        const XmlParseScan::Result scanned = scanOf(padded);
        ASSERT_EQ(1u, scanned.m_cdata.size());
        TextInLabelCharset inCharset(scanned.m_strLabel);
        EXPECT_EQ(c.atCharacters, inCharset.cdataEndsAtCharacters(padded.c_str(), scanned));
    }
}
