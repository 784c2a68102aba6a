#include <gtest/gtest.h>

#include <string>

#include "xml/KwXmlDocument.h"
#include "xml/TextInLabelCharset.h"
#include "xml/XmlParseScan.h"

// A text's character references put in as the bytes of its label's charset,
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
    TextInLabelCharset inCharset;
    ASSERT_TRUE(inCharset.build(padded.c_str(), scanned, 2));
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

TEST(TextInLabelCharset, FailsWhereTheCharsetLacksACharacter)
{
    for (const std::string text : {"<?xml encoding=\"iso-8859-1\"?><a b=\"&#xE9;&#x4E2D;\"/>",
                                   "<?xml encoding=\"x-none\"?><a b=\"&#xE9;\"/>"}) {
        SCOPED_TRACE(text);
        const std::string padded = text + std::string(KwXmlDocument::PARSE_PADDING, '\0');
        TextInLabelCharset inCharset;
        EXPECT_FALSE(inCharset.build(padded.c_str(), scanOf(padded), 0));
    }
}
