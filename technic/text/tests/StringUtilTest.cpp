/*
 * Checks the charset conversions of string_util against runIconv from IconvTool, which serves as
 * the reference. For each input the tests require the same success or failure and, on success, the
 * same bytes. Wide strings are compared through their raw wchar_t bytes, which the reference reads
 * and writes as WCHAR_T. Outputs start as "stale" or as filled buffers, so each test also shows
 * what a call leaves behind: std::string outputs end empty on failure, charsetToWstring keeps the
 * converted prefix, and convertCharset zeroes its whole buffer first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "IconvTool.h"
#include "text/string_util.h"

namespace
{
// Copies the units' bytes in host order and width, with no conversion, which is the form passed to
// runIconv as WCHAR_T, so wide results can be compared byte for byte with its output.
std::string bytesOf(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Four characters above U+FFFF: 16 UTF-8 bytes, more than three bytes a character.
const std::wstring ABOVE_BMP = L"\U0001F600\U0001F601\U00020000\U0010FFFF";
const std::string ABOVE_BMP_UTF8 = "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF";
} // namespace

TEST(ConvertString, AgreesWithIconvTool)
{
    const struct
    {
        const char* from;
        const char* to;
        std::string in;
    } cases[] = {
        {"UTF8", "GB2312", "\xE4\xB8\xAD\xE6\x96\x87" "abc"},   // two Chinese characters, then ASCII
        {"GB2312", "UTF8", "\xD6\xD0\xCE\xC4"},
        {"ISO-8859-1", "UTF8", "caf\xE9 \xFF"},
        {"UTF8", "UTF-16LE", "abc"},                            // zero bytes belong to the text
        {"UTF8", "UTF-32", "a"},                                // byte-order mark and one unit fill the buffer
        {"UTF8", "UTF-16", ABOVE_BMP_UTF8},                     // surrogate pairs
        {"UTF8", "GB18030", ABOVE_BMP_UTF8},                    // four bytes a character
        {"UTF8", "UTF-7", "caf\xC3\xA9"},                       // stateful target: its closing shift
        {"UTF8", "ISO-2022-JP", "\xE6\x97\xA5" "a"},            // stateful target: back to ASCII
        {"UTF8", "GB2312", "\xC3\x28"},                         // malformed UTF-8
        {"UTF8", "GB2312", "ok\xF0\x9F\x98\x80"},              // no equivalent in GB2312
        {"UTF8", "UTF8", "ab\xE4\xB8"},                         // incomplete at the end
        {"UTF8", "NO-SUCH-CHARSET", "abc"},
        {"UTF8", "GB2312", ""},
    };
    for (const auto& c : cases) {
        const IconvRun reference = runIconv(c.from, c.to, c.in);
        // Starting from "stale" shows that success replaces the whole output and failure empties
        // it, rather than appending or keeping old text.
        std::string out = "stale";
        const int result = convertString(c.from, c.in, c.to, out);
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to + ": " + c.in);
        // Whatever the reference decides for malformed input, unmappable characters, a cut-off
        // sequence or an unknown charset, the function must decide the same.
        EXPECT_EQ(reference.ok, result == 0);
        if (reference.ok)
            EXPECT_EQ(reference.out, out);
        else
            EXPECT_EQ("", out);
    }
}

TEST(WstringToUtf8, KeepsCodePointsAboveTheBasicPlane)
{
    const IconvRun reference = runIconv("WCHAR_T", "UTF8", bytesOf(ABOVE_BMP));
    ASSERT_TRUE(reference.ok);
    ASSERT_EQ(ABOVE_BMP_UTF8, reference.out);
    std::string out;
    EXPECT_EQ(0, wstringToUtf8(ABOVE_BMP, out));
    EXPECT_EQ(ABOVE_BMP_UTF8, out);
}

TEST(WstringToUtf8, RefusesALoneSurrogate)
{
    // wchar_t is signed on the host and unsigned on the camera; values past
    // U+10FFFF and surrogates are taken as the iconv tool takes them.
    for (const std::wstring& in : {std::wstring(L"a") + wchar_t(0xD800), std::wstring(1, wchar_t(0x110000))}) {
        // The two build-dependent values are judged against the reference, while the lone 0xDFFF
        // below must fail on every build.
        const IconvRun reference = runIconv("WCHAR_T", "UTF8", bytesOf(in));
        std::string out = "stale";
        EXPECT_EQ(reference.ok ? 0 : -1, wstringToUtf8(in, out));
        EXPECT_EQ(reference.ok ? reference.out : "", out);
    }
    std::string out = "stale";
    EXPECT_EQ(-1, wstringToUtf8(std::wstring(L"a") + wchar_t(0xDFFF), out));
    EXPECT_EQ("", out);
}

TEST(WstringToCharset, AgreesWithIconvTool)
{
    for (const char* charset : {"UTF-16LE", "UTF-32BE", "GB18030", "GB2312", "ISO-8859-1"}) {
        // Each charset receives both the characters above U+FFFF and a short mixed text, so
        // charsets that cannot hold some of them must fail exactly where the reference fails.
        for (const std::wstring& in : {ABOVE_BMP, std::wstring(L"caf\u00E9 \u4E2D")}) {
            const IconvRun reference = runIconv("WCHAR_T", charset, bytesOf(in));
            std::string out = "stale";
            const int result = wstringToCharset(charset, in, out);
            SCOPED_TRACE(charset);
            EXPECT_EQ(reference.ok, result == 0);
            EXPECT_EQ(reference.ok ? reference.out : "", out);
        }
    }
}

TEST(Utf8ToWstring, AgreesWithIconvTool)
{
    const std::string in = "a\xC3\xA9\xE4\xB8\xAD" + ABOVE_BMP_UTF8;
    const IconvRun reference = runIconv("UTF8", "WCHAR_T", in);
    ASSERT_TRUE(reference.ok);
    std::wstring out;
    EXPECT_EQ(0, utf8ToWstring(in, out));
    EXPECT_EQ(reference.out, bytesOf(out));
    EXPECT_EQ(std::wstring(L"a\u00E9\u4E2D") + ABOVE_BMP, out);
}

TEST(Utf8ToWstring, MalformedInputLeavesNothing)
{
    std::wstring out = L"stale";
    // One invalid byte in the middle fails the whole call and empties the output, unlike
    // charsetToWstring, which keeps "ab".
    EXPECT_EQ(-1, utf8ToWstring("ab\xFF" "cd", out));
    EXPECT_EQ(L"", out);
}

TEST(Utf8ToWstring, KeepsEmbeddedNul)
{
    std::wstring out;
    // The length-3 strings carry the NUL as data, so the conversion must work on the byte count
    // rather than stop at the first NUL.
    EXPECT_EQ(0, utf8ToWstring(std::string("a\0b", 3), out));
    EXPECT_EQ(std::wstring(L"a\0b", 3), out);
}

TEST(CharsetToWstring, KeepsThePrefixBeforeAFailure)
{
    std::wstring out = L"stale";
    EXPECT_EQ(-1, charsetToWstring("UTF8", "ab\xFF" "cd", out));
    // The bytes before the invalid one remain and replace the stale text; an unknown charset
    // converts nothing, so the output is empty.
    EXPECT_EQ(L"ab", out);

    EXPECT_EQ(-1, charsetToWstring("NO-SUCH-CHARSET", "ab", out));
    EXPECT_EQ(L"", out);
}

TEST(CharsetToWstring, AgreesWithIconvTool)
{
    const std::string gb2312 = "\xD6\xD0\xCE\xC4" "abc";
    const IconvRun reference = runIconv("GB2312", "WCHAR_T", gb2312);
    ASSERT_TRUE(reference.ok);
    std::wstring out;
    EXPECT_EQ(0, charsetToWstring("GB2312", gb2312, out));
    EXPECT_EQ(reference.out, bytesOf(out));
}

TEST(ConvertCharset, ZeroesTheOutputFirst)
{
    char out[8];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(0, convertCharset("UTF8", "\xC3\xA9", 2, "ISO-8859-1", out, sizeof out));
    // Zeros follow the one converted byte, where the 'x' fill would show through if only the
    // converted part were written.
    EXPECT_EQ(std::string("\xE9\0\0\0\0\0\0\0", 8), std::string(out, sizeof out));

    memset(out, 'x', sizeof out);
    EXPECT_EQ(-1, convertCharset("NO-SUCH-CHARSET", "a", 1, "UTF8", out, sizeof out));
    // Even when the call fails on an unknown charset, the buffer has already been cleared.
    EXPECT_EQ(std::string(8, '\0'), std::string(out, sizeof out));
}

TEST(RawConversions, WriteOnlyWhatTheyConvert)
{
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_EQ(0, utf8ToWchar("\xC3\xA9", 2, reinterpret_cast<char*>(wide), sizeof wide));
    EXPECT_EQ(L'\u00E9', wide[0]);
    // Unlike convertCharset, the raw conversions leave bytes past the converted ones untouched, so
    // the second wchar_t keeps its 'x'.
    EXPECT_EQ(L'x', wide[1]);

    char narrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(0, wcharToUtf8(reinterpret_cast<const char*>(wide), sizeof(wchar_t), narrow, sizeof narrow));
    EXPECT_EQ("\xC3\xA9xx", std::string(narrow, sizeof narrow));

    // A one-byte buffer is enough for one ISO-8859-1 character, so no terminator room is required.
    EXPECT_EQ(0, wcharToCharset("ISO-8859-1", reinterpret_cast<const char*>(wide), sizeof(wchar_t), narrow, 1));
    EXPECT_EQ('\xE9', narrow[0]);
    EXPECT_EQ(0, charsetToWchar("ISO-8859-1", "\xFF", 1, reinterpret_cast<char*>(wide), sizeof(wchar_t)));
    EXPECT_EQ(L'\u00FF', wide[0]);
}

TEST(RawConversions, FailWithoutRoomOrBuffers)
{
    char out[2];
    // Three bytes of output do not fit in two, so the call returns -1; null buffers or charset
    // names give -1 too.
    EXPECT_EQ(-1, convertCharset("UTF8", "abc", 3, "UTF8", out, sizeof out));
    EXPECT_EQ(-1, convertCharset("UTF8", nullptr, 0, "UTF8", out, sizeof out));
    EXPECT_EQ(-1, convertCharset(nullptr, "a", 1, "UTF8", out, sizeof out));
    EXPECT_EQ(-1, utf8ToWchar("a", 1, nullptr, 0));
    EXPECT_EQ(-1, wcharToCharset(nullptr, "", 0, out, sizeof out));
}

TEST(EmptyString, IsEmpty)
{
    EXPECT_EQ("", emptyString());
}
