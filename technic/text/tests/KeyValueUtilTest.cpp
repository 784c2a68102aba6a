/*
 * Table-driven tests of the key=value helpers: each test runs its cases in a loop under
 * SCOPED_TRACE naming the input, so a failure shows which case broke. Outputs start as sentinels
 * such as "old" or "before", so a test can tell an overwritten output from an untouched or
 * appended one. The cases aim at the edges the helpers handle: carriage returns and TABs, empty
 * keys, values and delimiters, delimiters longer than one byte, and all 256 byte values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/key_value_util.h"

namespace
{
// Kept as strings so cases can join them to literals with +.
const std::string CR = "\r";
const std::string TAB = "\t";
} // namespace

TEST(KeyValueUtil, ParseKeyValueLineTrimsSpacesAndCarriageReturnsAndKeepsTabs)
{
    const struct
    {
        std::string line;
        std::string key;
        std::string value;
    } cases[] = {
        {" key = value " + CR, "key", "value"},
        {"key=", "key", ""},
        {"key=   ", "key", ""},
        {"   =x", "", "x"},
        {"=5", "", "5"},
        {"a=b=c", "a", "b=c"},
        {" #x=1", "#x", "1"},
        {"key" + TAB + "=" + TAB + "v", "key" + TAB, TAB + "v"},
        {"k=v" + CR + CR, "k", "v"},
        {CR + "=" + CR, "", ""},
    };
    // Every case here has an "=", so both sentinels must be replaced, even by empty text; " #x=1"
    // passes because its "#" is not the first byte.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string key = "old";
        std::string value = "old";
        ASSERT_TRUE(parseKeyValueLine(c.line, key, value));
        EXPECT_EQ(c.key, key);
        EXPECT_EQ(c.value, value);
    }
}

TEST(KeyValueUtil, ParseKeyValueLineRefusesCommentsAndLinesWithoutEquals)
{
    // The empty line fails for lacking an "=", and "#" fails at its first byte before any "=" is
    // looked for.
    for (const char* line : {"#x=1", "no equals", "", "#"}) {
        SCOPED_TRACE(line);
        std::string key = "old key";
        std::string value = "old value";
        EXPECT_FALSE(parseKeyValueLine(line, key, value));
        EXPECT_EQ("old key", key);
        EXPECT_EQ("old value", value);
    }
}

TEST(KeyValueUtil, TrimStringCutsOnlyTheCutSetAtTheEndsAndEveryCarriageReturn)
{
    const struct
    {
        std::string text;
        std::string cutSet;
        std::string result;
    } cases[] = {
        {CR + CR, " ", ""},
        {" a" + CR + "b ", " ", "ab"},
        {"", " ", ""},
        {"   ", " ", ""},
        {TAB + " x " + TAB, " ", TAB + " x " + TAB},
        {"--x-y--", "-", "x-y"},
        {" x ", "", " x "},
    };
    // In " a\rb " the carriage return goes first, leaving " ab ", then the spaces at the ends;
    // with TABs at the ends nothing is cut, since only spaces are in the cut set.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string result = "old";
        trimString(c.text, result, c.cutSet);
        EXPECT_EQ(c.result, result);
    }
}

TEST(KeyValueUtil, BuildKeyValueLineAppendsAndRefusesAnEmptyKey)
{
    std::string line = "A=1\n";
    EXPECT_TRUE(buildKeyValueLine(line, "B", ""));
    EXPECT_EQ("A=1\nB=\n", line);
    EXPECT_TRUE(buildKeyValueLine(line, "C", "x y"));
    EXPECT_EQ("A=1\nB=\nC=x y\n", line);
    // A refused key must leave the line exactly as the two earlier appends left it.
    EXPECT_FALSE(buildKeyValueLine(line, "", "v"));
    EXPECT_EQ("A=1\nB=\nC=x y\n", line);
}

TEST(KeyValueUtil, FindKeyValueTakesTheFirstOccurrenceAndTheEqualsAfterIt)
{
    const std::string text = "A=1\nB= 2 \nE=3";
    const struct
    {
        std::string text;
        std::string key;
        std::string value;
    } cases[] = {
        {text, "B", "2"},
        {text, "D", ""},
        {text, "E", "3"},
        {"B=\nE=3", "B", ""},
        // The key as a substring, anywhere: inside a longer key...
        {"HardwareCode=1\nCode=2", "Code", "1"},
        // ...and when its own line holds no "=", the one of a later line.
        {"Code\nX=7\n", "Code", "7"},
        {"Code", "Code", ""},
        {"Code=" + CR + " 12 " + CR + "\n", "Code", "12"},
    };
    // "E=3" has no line end after it, so its value runs to the end of the text; in "Code\nX=7\n"
    // the "=" is found past the key's line, giving "7".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.key);
        EXPECT_EQ(c.value, findKeyValue(c.text, c.key));
    }
}

TEST(KeyValueUtil, SplitByDelimiterKeepsEmptyPiecesAndAppends)
{
    const struct
    {
        std::string text;
        std::string delimiter;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,", ",", {"a", ""}},
        {",", ",", {"", ""}},
        {"a--b", "--", {"a", "b"}},
        {"a---b", "--", {"a", "-b"}},
        // An empty delimiter ends, with the whole text as one piece.
        {"a,b", "", {"a,b"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" at \"" + c.delimiter + "\"");
        // The sentinel must stay first, showing the vector is appended to and never cleared.
        std::vector<std::string> pieces = {"before"};
        splitByDelimiter(c.text, pieces, c.delimiter);
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(expected, pieces);
    }
}

TEST(KeyValueUtil, StripCommentsCutsEachCommentUpToItsLineEnd)
{
    const struct
    {
        std::string text;
        std::string stripped;
    } cases[] = {
        {"no comment", "no comment"},
        {"# only a comment", ""},
        {"a\n#x\nb #y", "a\n\nb "},
        {"a=1 #c\nb=2", "a=1 \nb=2"},
        // A first comment without a line end after it cuts only itself.
        {"a=1 #c", "a=1 "},
        {"#a\n#b\n", "\n\n"},
        {"a#b#c\nd", "a\nd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        stripComments(text);
        EXPECT_EQ(c.stripped, text);
    }
}

TEST(KeyValueUtil, CheckDelimiterPairsWantsStrictlyAlternatingPairs)
{
    const struct
    {
        std::string text;
        bool paired;
    } cases[] = {
        {"(a)(b)", true}, {"(a)", true},     {"()", true},      {"x(a)y(b)z", true}, {"x", false},
        {"(a", false},    {"(a))", false},   {"((a)", false},   {")(a)", false},     {"(a)(b", false},
        {"", false},      {"a)", false},     {"(a)b)", false},  {"(()", false},
    };
    // "(a)b)" fails because a second closing comes before any next opening; "(()" fails because a
    // second opening comes before the first closing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.paired, checkDelimiterPairs(c.text, "(", ")"));
    }
    // Delimiters of two bytes: in "<<a>>>>" the second ">>" is found right after the first, before
    // any "<<".
    EXPECT_TRUE(checkDelimiterPairs("<<a>><<b>>", "<<", ">>"));
    EXPECT_FALSE(checkDelimiterPairs("<<a>>>>", "<<", ">>"));
}

TEST(KeyValueUtil, PredicatesAndRemovals)
{
    EXPECT_TRUE(isAllDigits(""));
    EXPECT_TRUE(isAllDigits("0123456789"));
    EXPECT_FALSE(isAllDigits("12a"));
    // A leading space is not a digit, so nothing is trimmed before checking.
    EXPECT_FALSE(isAllDigits(" 1"));
    EXPECT_FALSE(isAllDigits("\xB2")); // a superscript two in Latin-1 is no digit here
    EXPECT_TRUE(isEmptyString(""));
    EXPECT_FALSE(isEmptyString(" "));

    // Each removal takes only its own character: TABs go in the first, spaces in the second.
    std::string text = " a\tb \t";
    removeTabs(text);
    EXPECT_EQ(" ab ", text);
    text = " a\tb ";
    removeSpaces(text);
    EXPECT_EQ("a\tb", text);
}

TEST(KeyValueUtil, TextAfterGivesTheRestOrNothingWhenTheMarkerIsMissing)
{
    EXPECT_EQ("=2", textAfter("key=1=2", "=1"));
    // A marker at the very end gives the same empty text as a missing one.
    EXPECT_EQ("", textAfter("key=1", "=1"));
    // The empty marker is found at the start, so everything follows it.
    EXPECT_EQ("abc", textAfter("abc", ""));
    EXPECT_EQ("", textAfter("abc", "x"));
    EXPECT_EQ("", textAfter("", "x"));
}

TEST(KeyValueUtil, CaseChangesTouchOnlyAsciiLetters)
{
    // Byte values 0..255 in order, so the byte at index c is c.
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    const std::string upper = toUpperString(everyByte);
    const std::string lower = toLowerString(everyByte);
    ASSERT_EQ(256u, upper.size());
    ASSERT_EQ(256u, lower.size());
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const bool small = c >= 'a' && c <= 'z';
        const bool capital = c >= 'A' && c <= 'Z';
        // 32 is the distance between 'a' and 'A'; bytes above 127, such as Latin-1 letters, must
        // come back unchanged.
        EXPECT_EQ(small ? c - 32 : c, static_cast<unsigned char>(upper[c]));
        EXPECT_EQ(capital ? c + 32 : c, static_cast<unsigned char>(lower[c]));
    }
}

TEST(KeyValueUtil, TransformCharsPassesEveryByteAsItsUnsignedValue)
{
    std::string everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += static_cast<char>(c);
    std::vector<int> seen;
    const std::string same = transformChars(everyByte, [&seen](int c) {
        seen.push_back(c);
        return c;
    });
    EXPECT_EQ(everyByte, same);
    ASSERT_EQ(256u, seen.size());
    // Bytes 128..255 must arrive as those values, not as negative numbers from a signed char.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(c, seen[static_cast<size_t>(c)]);
    // The converter may ignore its input; its return value alone decides each byte.
    EXPECT_EQ("XX", transformChars("ab", [](int) { return 'X'; }));
}
