/*
 * Checks the project's charset helpers against the iconv(1) tool, using the runIconv reference
 * runner. The helpers covered are UTF-8 classification, charset names for encoding codes, whole
 * and partial conversions, round trips, and the detection and conversion of XML texts. Most tests
 * loop over a table of cases and compare each result either with a fixed expectation or with
 * iconv's output for the same bytes. The declared and configure helpers build the small XML texts
 * the XML tests share: a declaration line followed by one Configure element.
 */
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
// Bytes that GBK and GB18030 read other than GB2312, and a character GB2312 lacks.
const std::string MIDDLE_DOT_GBK = "\xA1\xA4"; // U+00B7 ·; U+30FB ・ in GB2312
const std::string EM_DASH_GBK = "\xA1\xAA";    // U+2014 —; U+2015 ― in GB2312
const std::string U4E02_GBK = "\x81\x40";      // U+4E02 丂

// Puts a declaration in front of body, with the attributes in the order version, encoding,
// standalone and a newline after it. An empty label gives encoding="", which detection reads as
// utf-8.
std::string declared(const std::string& encoding, const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"no\" ?>\n" + body;
}

// Builds one self-closing Configure element whose name attribute holds the bytes exactly as given,
// with no escaping. Tests can therefore put raw charset bytes, a lone '&' or character references
// into the value.
std::string configure(const std::string& name)
{
    return "<Configure name=\"" + name + "\" />\n";
}
} // namespace

// The last two rows build std::string with explicit lengths so that the NUL and the bytes after it
// are part of the text. checkUtf8 must still ignore those bytes: "a\0\xFF" counts as ASCII only,
// while a sequence cut by the NUL is malformed.
TEST(CheckUtf8, TellsAsciiWellFormedAndMalformedTexts)
{
    const struct
    {
        std::string text;
        // One of UTF8_ASCII_ONLY, UTF8_MULTIBYTE or UTF8_MALFORMED, the three classes compared
        // below.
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
        // Makes a failing row show its text, so the row can be found without an index.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, checkUtf8(c.text));
    }
}

// Codes other than the three named ones (here 2 and 4) fall back to the name gb2312. otherEncoding
// maps only ENCODING_GB2312 to UTF-8; every other code shown, UTF-16 included, maps to GB2312.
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

// Each row is first converted by iconv using the charset names of its two codes, and that run must
// succeed. convertEncoding must then return 1 and produce exactly iconv's bytes. The empty row
// checks that an empty input still succeeds.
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
        // iconv is the reference, so the expected output is never written by hand.
        const IconvRun reference = runIconv(getCharsetName(c.from), getCharsetName(c.to), c.in);
        ASSERT_TRUE(reference.ok);
        // Starting from "stale" shows that convertEncoding replaces out rather than appending to
        // it.
        std::string out = "stale";
        EXPECT_EQ(1, convertEncoding(c.in, out, c.from, c.to));
        EXPECT_EQ(reference.out, out);
    }
}

// In every row convertEncoding returns 0 but keeps the part it converted before the problem. For
// example, 中文 in GB2312 followed by FF FF leaves the six UTF-8 bytes of 中文, and "ab€cd" converted
// to GB2312 leaves "ab".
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
        // iconv must fail as well, so each row is a real conversion error of the input and not a
        // quirk of convertEncoding.
        EXPECT_FALSE(runIconv(getCharsetName(c.from), getCharsetName(c.to), c.in).ok);
        std::string out;
        EXPECT_EQ(0, convertEncoding(c.in, out, c.from, c.to));
        EXPECT_EQ(c.converted, out);
    }
}

// A handle opened with a charset iconv does not know prints "cd -1" to standard output and reports
// itself as not open. Its convert returns 0 and leaves out empty, even though out held text
// before.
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

// roundTripEncoding returns how many leading bytes of the text survive conversion to the other
// charset. For example, threeKnown is 6 + 2 = 8 bytes, so "中文é€x" gives 8, stopping at the euro.
// "ab\xC3\x41" gives 2 because the malformed pair stops the count, and a GB2312 text followed by
// FF gives 4.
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

// Both helpers return 1 for text that is already in their target charset and copy it unchanged.
// Only text recognised as the other charset is converted.
TEST(ToUtf8AndToGb2312, ConvertOnlyTheOtherCharset)
{
    std::string out;
    EXPECT_EQ(1, toUtf8(ZHONGWEN_GB2312, out));
    EXPECT_EQ(ZHONGWEN_UTF8, out);
    // café's bytes are valid GB2312 too, yet toUtf8 keeps them as UTF-8 rather than converting
    // them.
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

// On success detectXmlTextCharset returns 1 and a lower-case name. A declared label wins even over
// bytes that do not fit it, and a UTF-8 byte-order mark means utf-8. An ASCII-only text under a
// label that is not converted from is reported as gb2312. With no declaration, the bytes decide.
TEST(DetectXmlTextCharset, ReadsTheDeclarationOrTheBytes)
{
    const struct
    {
        std::string text;
        std::string charset;
    } cases[] = {
        {declared("utf-8", configure(ZHONGWEN_UTF8)), "utf-8"},
        {declared("UTF8", configure("x")), "utf-8"},
        {declared("", configure("x")), "utf-8"},
        {declared("gb2312", configure(ZHONGWEN_GB2312)), "gb2312"},
        // A label is believed: these UTF-8 bytes are converted as GB2312.
        {declared("gb2312", configure(CAFE_UTF8)), "gb2312"},
        {"\xEF\xBB\xBF" + configure("x"), "utf-8"},
        // Each charset that extends GB2312 is read as itself, by any of its names.
        {declared("EUC-CN", configure(ZHONGWEN_GB2312)), "gb2312"},
        {declared("GBK", configure(MIDDLE_DOT_GBK)), "gbk"},
        {declared("cp936", configure(MIDDLE_DOT_GBK)), "gbk"},
        {declared("GB18030", configure(MIDDLE_DOT_GBK)), "gb18030"},
        // ASCII alone is the same in every charset.
        {declared("iso-8859-1", configure("plain")), "gb2312"},
        // Without a declaration the bytes tell.
        {configure("plain"), "gb2312"},
        {configure(CAFE_UTF8), "utf-8"},
        {configure(ZHONGWEN_UTF8), "utf-8"},
        {configure(ZHONGWEN_GB2312), "gb2312"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string charset = "stale";
        std::string reason;
        EXPECT_EQ(1, detectXmlTextCharset(c.text, charset, reason));
        EXPECT_EQ(c.charset, charset);
    }
}

// On failure the function returns 0, leaves charset untouched and writes a sentence to reason. The
// sentence is either the XML library's parse error, or a note that a declared charset outside the
// converted set holds bytes above 0x7F.
TEST(DetectXmlTextCharset, SaysWhyATextHasNone)
{
    const struct
    {
        std::string text;
        std::string reason;
    } cases[] = {
        {"<Configure name=\"x\">", "it does not parse: Error reading Element value."},
        // Bytes of a charset that is not converted from, which GB2312 would
        // take for other characters.
        {declared("iso-8859-1", configure("\xE9\xE8")),
         "it declares the charset \"iso-8859-1\", which is not converted from, and holds bytes above 0x7F"},
        {declared("EUC-KR", configure("\xB0\xA1")),
         "it declares the charset \"EUC-KR\", which is not converted from, and holds bytes above 0x7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string charset = "stale";
        std::string reason;
        EXPECT_EQ(0, detectXmlTextCharset(c.text, charset, reason));
        EXPECT_EQ("stale", charset);
        EXPECT_EQ(c.reason, reason);
    }
}

// convertXmlText converts the whole text and rewrites the declaration's encoding label to the
// target's name. The second call passes out as both input and output, showing that converting in
// place gives back the original text.
TEST(ConvertXmlText, ConvertsAndRelabelsTheDeclaration)
{
    const std::string gb2312Text = declared("gb2312", configure(ZHONGWEN_GB2312));
    std::string out;
    std::string reason;
    ASSERT_EQ(1, convertXmlText(gb2312Text, "gb2312", ENCODING_UTF8, out, reason));
    EXPECT_EQ(declared("utf-8", configure(ZHONGWEN_UTF8)), out);
    ASSERT_EQ(1, convertXmlText(out, "utf-8", ENCODING_GB2312, out, reason));
    EXPECT_EQ(gb2312Text, out);
    // Nothing to relabel without a declaration.
    ASSERT_EQ(1, convertXmlText(configure(ZHONGWEN_GB2312), "gb2312", ENCODING_UTF8, out, reason));
    EXPECT_EQ(configure(ZHONGWEN_UTF8), out);
}

// The reference is iconv run from each GB-family charset to UTF-8 over a text already declared
// utf-8, so the expected output includes the relabelled declaration. convertXmlText must therefore
// decode A1 A4 and A1 AA as the declared charset does, not as GB2312.
TEST(ConvertXmlText, ReadsEachCharsetAsIconvDoes)
{
    // A1 A4 and A1 AA are other characters in GB2312 than in GBK and
    // GB18030; 81 40 is a character GB2312 lacks, 94 39 FC 36 one that only
    // GB18030 has.
    const std::string gbkOnly = MIDDLE_DOT_GBK + EM_DASH_GBK + U4E02_GBK + ZHONGWEN_GB2312;
    const struct
    {
        std::string charset;
        std::string body;
    } cases[] = {
        {"gb2312", MIDDLE_DOT_GBK + EM_DASH_GBK + ZHONGWEN_GB2312},
        {"gbk", gbkOnly},
        {"gb18030", gbkOnly + "\x94\x39\xFC\x36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const IconvRun reference = runIconv(c.charset, "UTF-8", declared("utf-8", configure(c.body)));
        ASSERT_TRUE(reference.ok);
        std::string out;
        std::string reason;
        // Streaming reason makes a refusal show why it happened.
        ASSERT_EQ(1, convertXmlText(declared(c.charset, configure(c.body)), c.charset, ENCODING_UTF8, out, reason))
            << reason;
        EXPECT_EQ(reference.out, out);
    }
}

// Every refusal returns 0, leaves out as "stale" and names its cause. The causes are bytes the
// source charset does not read, a character that the gb2312 target lacks, or a converted text
// whose print under the new label would not match what was read.
TEST(ConvertXmlText, FailsWhenNotTheWholeTextConvertsAndSaysWhy)
{
    const std::string cut = "its conversion stopped at bytes that ";
    const std::string lacked = "its conversion stopped at a character that gb2312, the charset it is held in, lacks";
    const struct
    {
        std::string text;
        std::string from;
        uint32_t to;
        std::string reason;
    } cases[] = {
        {declared("gb2312", configure(ZHONGWEN_GB2312 + "\xFF\xFF")), "gb2312", ENCODING_UTF8,
         cut + "gb2312, its charset, does not read"},
        {declared("gbk", configure(U4E02_GBK + "\xFF\xFF")), "gbk", ENCODING_UTF8,
         cut + "gbk, its charset, does not read"},
        {declared("utf-8", configure(EURO_UTF8)), "utf-8", ENCODING_GB2312, lacked},
        {declared("gbk", configure(U4E02_GBK)), "gbk", ENCODING_GB2312, lacked},
        // Converted whole, but printed under its new label the '&' that
        // begins no entity would be lost.
        {declared("gbk", configure(MIDDLE_DOT_GBK + "&T")), "gbk", ENCODING_UTF8,
         "its conversion to utf-8 would not be printed as read: its reading left out bytes of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out = "stale";
        std::string reason;
        EXPECT_EQ(0, convertXmlText(c.text, c.from, c.to, out, reason));
        EXPECT_EQ("stale", out);
        EXPECT_EQ(c.reason, reason);
    }
}

// xmlTextForLoad converts only when the text's charset differs from the target code, so UTF-8 text
// and undeclared UTF-8 bytes stay byte for byte under ENCODING_UTF8. Both xmlTextForSave calls
// that succeed produce the same utf-8 text. The last call returns 0 for FF FF, which GB2312 does
// not read.
TEST(XmlTextForLoadAndSave, ConvertOnlyWhatIsInTheOtherCharset)
{
    std::string out;
    std::string reason;
    const std::string utf8Text = declared("utf-8", configure(ZHONGWEN_UTF8));
    ASSERT_EQ(1, xmlTextForLoad(declared("gb2312", configure(ZHONGWEN_GB2312)), ENCODING_UTF8, out, reason));
    EXPECT_EQ(utf8Text, out);
    for (const std::string& kept : {utf8Text, configure(CAFE_UTF8)}) {
        ASSERT_EQ(1, xmlTextForLoad(kept, ENCODING_UTF8, out, reason));
        EXPECT_EQ(kept, out);
    }
    ASSERT_EQ(1, xmlTextForLoad(utf8Text, ENCODING_GB2312, out, reason));
    EXPECT_EQ(declared("gb2312", configure(ZHONGWEN_GB2312)), out);

    ASSERT_EQ(1, xmlTextForSave(utf8Text, ENCODING_UTF8, out));
    EXPECT_EQ(utf8Text, out);
    ASSERT_EQ(1, xmlTextForSave(declared("gb2312", configure(ZHONGWEN_GB2312)), ENCODING_GB2312, out));
    EXPECT_EQ(utf8Text, out);
    EXPECT_EQ(0, xmlTextForSave(declared("gb2312", configure("\xFF\xFF")), ENCODING_GB2312, out));
}

// Under ENCODING_GB2312, a GBK or GB18030 text whose characters all exist in GB2312 is converted
// to a gb2312-labelled text. The expected bytes come from iconv converting the UTF-8 form of the
// name, so character references end up as their GB2312 bytes.
TEST(XmlTextForLoad, HoldsAGbkTextUnderTheLegacyCodeAsTheSameCharactersInGb2312)
{
    const struct
    {
        std::string text;
        std::string name; // in UTF-8
    } held[] = {
        {declared("GBK", configure(ZHONGWEN_GB2312)), ZHONGWEN_UTF8},
        {declared("GB18030", configure(ZHONGWEN_GB2312 + "x")), ZHONGWEN_UTF8 + "x"},
        // A reference is the character it names, not the GBK bytes of it.
        {declared("GBK", configure("&#x4E2D;&#x6587;")), ZHONGWEN_UTF8},
    };
    for (const auto& c : held) {
        SCOPED_TRACE(c.text);
        const IconvRun reference = runIconv("UTF-8", "GB2312", declared("gb2312", configure(c.name)));
        ASSERT_TRUE(reference.ok);
        std::string out;
        std::string reason;
        ASSERT_EQ(1, xmlTextForLoad(c.text, ENCODING_GB2312, out, reason)) << reason;
        EXPECT_EQ(reference.out, out);
    }
}

// Each text holds a character that GB2312 lacks, or whose bytes would name a different character
// if kept as they are. xmlTextForLoad must refuse each one with the same reason about a lacked
// character, leaving out as "stale".
TEST(XmlTextForLoad, RefusesUnderTheLegacyCodeAGbkTextWithCharactersGb2312Lacks)
{
    const std::string cases[] = {
        // Taken byte for byte, GBK's U+00B7 and U+2014 would be GB2312's
        // U+30FB and U+2015; iconv(1) -f GBK -t GB2312 keeps their bytes so.
        declared("GBK", configure(MIDDLE_DOT_GBK)),
        declared("GBK", configure(EM_DASH_GBK)),
        declared("GB18030", configure(U4E02_GBK)),
        // Held as GBK's bytes, the reference would be A1 A4 as well.
        declared("GBK", configure("&#xB7;")),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::string out = "stale";
        std::string reason;
        EXPECT_EQ(0, xmlTextForLoad(text, ENCODING_GB2312, out, reason));
        EXPECT_EQ("stale", out);
        EXPECT_EQ("its conversion stopped at a character that gb2312, the charset it is held in, lacks", reason);
    }
}
