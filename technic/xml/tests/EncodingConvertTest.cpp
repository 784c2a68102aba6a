#include <gtest/gtest.h>

#include <string>

#include "CapturedOutput.h"
#include "IconvTool.h"
#include "text/IconvHandle.h"
#include "text/encoding_convert.h"
#include "xml/xml_text_charset.h"

// Corvane's charset conversions, checked against iconv(1), and the charset
// steps of its converting configuration tool.

namespace
{
const std::string ZHONGWEN_GB2312 = "\xD6\xD0\xCE\xC4";         // 中文
const std::string ZHONGWEN_UTF8 = "\xE4\xB8\xAD\xE6\x96\x87";   // 中文
const std::string CAFE_UTF8 = "caf\xC3\xA9";                    // café: its bytes are GB2312 too
const std::string EURO_UTF8 = "\xE2\x82\xAC";                   // €, which GB2312 lacks

std::string declared(const std::string& encoding, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"no\" ?>\n" + body;
}

std::string configure(const std::string& name)
{
    return "<Configure name=\"" + name + "\" />\n";
}
} // namespace

TEST(CheckUtf8, TellsAsciiWellFormedAndMalformedTexts)
{
    const struct
    {
        std::string text;
        int expected;
    } cases[] = {
        {"", UTF8_ASCII_ONLY},
        {"plain ASCII", UTF8_ASCII_ONLY},
        {"\xC3\xA9", UTF8_MULTIBYTE},
        {ZHONGWEN_UTF8, UTF8_MULTIBYTE},
        {"\xF0\x9F\x98\x80", UTF8_MULTIBYTE},
        {"\xF4\x8F\xBF\xBF", UTF8_MULTIBYTE},
        // What RFC 3629 excludes: five- and six-byte forms, values above
        // U+10FFFF, surrogates, overlong forms.
        {"\xF8\x88\x80\x80\x80", UTF8_MALFORMED},
        {"\xFC\x84\x80\x80\x80\x80", UTF8_MALFORMED},
        {"\xF4\x90\x80\x80", UTF8_MALFORMED},
        {"\xED\xA0\x80", UTF8_MALFORMED},
        {"\xC0\xAF", UTF8_MALFORMED},
        {"\xC3\x41", UTF8_MALFORMED},
        {"text ending in \xE4", UTF8_MALFORMED},
        {"\x80", UTF8_MALFORMED},
        {"\xFE", UTF8_MALFORMED},
        {"\xFF", UTF8_MALFORMED},
        {ZHONGWEN_GB2312, UTF8_MALFORMED},
        // The scan ends at the first NUL.
        {std::string("a\0\xFF", 3), UTF8_ASCII_ONLY},
        {std::string("\xE4\xB8\0\xAD", 4), UTF8_MALFORMED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, checkUtf8(c.text));
    }
}

TEST(EncodingNames, NameTheCharsetsOfTheCodes)
{
    EXPECT_EQ("gb2312", getCharsetName(ENCODING_GB2312));
    EXPECT_EQ("utf-8", getCharsetName(ENCODING_UTF8));
    EXPECT_EQ("gb2312", getCharsetName(2));
    EXPECT_EQ("utf-16", getCharsetName(ENCODING_UTF16));
    EXPECT_EQ("gb2312", getCharsetName(4));
    EXPECT_EQ(ENCODING_UTF8, otherEncoding(ENCODING_GB2312));
    EXPECT_EQ(ENCODING_GB2312, otherEncoding(ENCODING_UTF8));
    EXPECT_EQ(ENCODING_GB2312, otherEncoding(2));
    EXPECT_EQ(ENCODING_GB2312, otherEncoding(ENCODING_UTF16));
}

TEST(ConvertEncoding, AgreesWithIconvTool)
{
    const struct
    {
        uint32_t from;
        uint32_t to;
        std::string in;
    } cases[] = {
        {ENCODING_GB2312, ENCODING_UTF8, "ASCII " + ZHONGWEN_GB2312 + " end"},
        {ENCODING_UTF8, ENCODING_GB2312, "ASCII " + ZHONGWEN_UTF8 + " " + CAFE_UTF8},
        {ENCODING_UTF8, ENCODING_UTF16, "a" + ZHONGWEN_UTF8 + "\xF0\x9F\x98\x80"},
        {ENCODING_UTF16, ENCODING_UTF8, std::string("\xFF\xFE\x61\x00\x2D\x4E", 6)},
        {ENCODING_GB2312, ENCODING_UTF8, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const IconvRun reference = runIconv(getCharsetName(c.from), getCharsetName(c.to), c.in);
        ASSERT_TRUE(reference.ok);
        std::string out = "stale";
        EXPECT_EQ(1, convertEncoding(c.in, out, c.from, c.to));
        EXPECT_EQ(reference.out, out);
    }
}

TEST(ConvertEncoding, StopsAtTheFirstProblemWithTheConvertedPart)
{
    const struct
    {
        uint32_t from;
        uint32_t to;
        std::string in;
        std::string converted;
    } cases[] = {
        // A byte that is no GB2312, a character GB2312 lacks, malformed UTF-8.
        {ENCODING_GB2312, ENCODING_UTF8, ZHONGWEN_GB2312 + "\xFF\xFF" + "tail", ZHONGWEN_UTF8},
        {ENCODING_UTF8, ENCODING_GB2312, "ab" + EURO_UTF8 + "cd", "ab"},
        {ENCODING_UTF8, ENCODING_GB2312, "ab\xC3\x41", "ab"},
        // A text cut inside a character.
        {ENCODING_GB2312, ENCODING_UTF8, "x\xD6", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_FALSE(runIconv(getCharsetName(c.from), getCharsetName(c.to), c.in).ok);
        std::string out;
        EXPECT_EQ(0, convertEncoding(c.in, out, c.from, c.to));
        EXPECT_EQ(c.converted, out);
    }
}

TEST(IconvHandle, AnUnknownCharsetPrintsAndConvertsNothing)
{
    CapturedOutput captured;
    IconvHandle handle("no-such-charset", "utf-8");
    EXPECT_EQ("cd -1\n", captured.text());
    EXPECT_FALSE(handle.isOpen());
    std::string out = "stale";
    EXPECT_EQ(0, handle.convert("abc", out));
    EXPECT_EQ("", out);
}

TEST(RoundTripEncoding, CountsWhatSurvivesTheOtherCharset)
{
    EXPECT_EQ(0U, roundTripEncoding("", ENCODING_UTF8));
    EXPECT_EQ(5U, roundTripEncoding("ASCII", ENCODING_UTF8));
    EXPECT_EQ(ZHONGWEN_UTF8.size(), roundTripEncoding(ZHONGWEN_UTF8, ENCODING_UTF8));
    // Three characters GB2312 has, then one it lacks.
    const std::string threeKnown = ZHONGWEN_UTF8 + "\xC3\xA9";
    EXPECT_EQ(threeKnown.size(), roundTripEncoding(threeKnown + EURO_UTF8 + "x", ENCODING_UTF8));
    EXPECT_EQ(2U, roundTripEncoding("ab\xC3\x41", ENCODING_UTF8));
    EXPECT_EQ(ZHONGWEN_GB2312.size(), roundTripEncoding(ZHONGWEN_GB2312 + "\xFF", ENCODING_GB2312));
}

TEST(ToUtf8AndToGb2312, ConvertOnlyTheOtherCharset)
{
    std::string out;
    EXPECT_EQ(1, toUtf8(ZHONGWEN_GB2312, out));
    EXPECT_EQ(ZHONGWEN_UTF8, out);
    for (const std::string& copied : {std::string("ASCII"), CAFE_UTF8}) {
        EXPECT_EQ(1, toUtf8(copied, out));
        EXPECT_EQ(copied, out);
    }
    EXPECT_EQ(1, toGb2312(ZHONGWEN_UTF8, out));
    EXPECT_EQ(ZHONGWEN_GB2312, out);
    for (const std::string& copied : {std::string("ASCII"), ZHONGWEN_GB2312}) {
        EXPECT_EQ(1, toGb2312(copied, out));
        EXPECT_EQ(copied, out);
    }
}

TEST(DetectXmlTextEncoding, ReadsTheDeclarationOrTheBytes)
{
    const struct
    {
        std::string text;
        uint32_t code;
    } cases[] = {
        {declared("utf-8", configure(ZHONGWEN_UTF8)), ENCODING_UTF8},
        {declared("UTF8", configure("x")), ENCODING_UTF8},
        {declared("", configure("x")), ENCODING_UTF8},
        {declared("gb2312", configure(ZHONGWEN_GB2312)), ENCODING_GB2312},
        // A label is believed: these UTF-8 bytes are converted as GB2312.
        {declared("gb2312", configure(CAFE_UTF8)), ENCODING_GB2312},
        {"\xEF\xBB\xBF" + configure("x"), ENCODING_UTF8},
        // Without a declaration the bytes tell.
        {configure("plain"), ENCODING_GB2312},
        {configure(CAFE_UTF8), ENCODING_UTF8},
        {configure(ZHONGWEN_UTF8), ENCODING_UTF8},
        {configure(ZHONGWEN_GB2312), ENCODING_GB2312},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t code = 7;
        EXPECT_EQ(1, detectXmlTextEncoding(c.text, code));
        EXPECT_EQ(c.code, code);
    }
    uint32_t code = 7;
    EXPECT_EQ(0, detectXmlTextEncoding("<Configure name=\"x\">", code));
    EXPECT_EQ(7U, code);
}

TEST(ConvertXmlText, ConvertsAndRelabelsTheDeclaration)
{
    const std::string gb2312Text = declared("gb2312", configure(ZHONGWEN_GB2312));
    std::string out;
    ASSERT_EQ(1, convertXmlText(gb2312Text, ENCODING_GB2312, ENCODING_UTF8, out));
    EXPECT_EQ(declared("utf-8", configure(ZHONGWEN_UTF8)), out);
    ASSERT_EQ(1, convertXmlText(out, ENCODING_UTF8, ENCODING_GB2312, out));
    EXPECT_EQ(gb2312Text, out);
    // Nothing to relabel without a declaration.
    ASSERT_EQ(1, convertXmlText(configure(ZHONGWEN_GB2312), ENCODING_GB2312, ENCODING_UTF8, out));
    EXPECT_EQ(configure(ZHONGWEN_UTF8), out);
}

TEST(ConvertXmlText, FailsWhenNotTheWholeTextConverts)
{
    std::string out = "stale";
    EXPECT_EQ(0, convertXmlText(declared("gb2312", configure(ZHONGWEN_GB2312 + "\xFF\xFF")), ENCODING_GB2312,
                                ENCODING_UTF8, out));
    EXPECT_EQ(0, convertXmlText(declared("utf-8", configure(EURO_UTF8)), ENCODING_UTF8, ENCODING_GB2312, out));
    EXPECT_EQ("stale", out);
}

TEST(XmlTextForLoadAndSave, ConvertOnlyWhatIsInTheOtherCharset)
{
    std::string out;
    const std::string utf8Text = declared("utf-8", configure(ZHONGWEN_UTF8));
    ASSERT_EQ(1, xmlTextForLoad(declared("gb2312", configure(ZHONGWEN_GB2312)), ENCODING_UTF8, out));
    EXPECT_EQ(utf8Text, out);
    for (const std::string& kept : {utf8Text, configure(CAFE_UTF8)}) {
        ASSERT_EQ(1, xmlTextForLoad(kept, ENCODING_UTF8, out));
        EXPECT_EQ(kept, out);
    }
    ASSERT_EQ(1, xmlTextForLoad(utf8Text, ENCODING_GB2312, out));
    EXPECT_EQ(declared("gb2312", configure(ZHONGWEN_GB2312)), out);

    ASSERT_EQ(1, xmlTextForSave(utf8Text, ENCODING_UTF8, out));
    EXPECT_EQ(utf8Text, out);
    ASSERT_EQ(1, xmlTextForSave(declared("gb2312", configure(ZHONGWEN_GB2312)), ENCODING_GB2312, out));
    EXPECT_EQ(utf8Text, out);
    EXPECT_EQ(0, xmlTextForSave(declared("gb2312", configure("\xFF\xFF")), ENCODING_GB2312, out));
}
