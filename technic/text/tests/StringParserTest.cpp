/*
 * Exercises StringParser's splitting. Each parse call cuts a text at every whole occurrence of a
 * delimiter, keeps the non-empty pieces in order and replaces whatever an earlier call left.
 * getCount and getString then read the pieces back, and the memory history records the pieces'
 * storage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "core/KwNew.h"
#include "text/StringParser.h"

namespace
{
// Reads pieces 0 to getCount()-1 in order, so one vector comparison covers both the count and
// every piece.
std::vector<std::string> piecesOf(const StringParser& parser)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < parser.getCount(); ++i)
        pieces.push_back(parser.getString(static_cast<unsigned>(i)));
    return pieces;
}
} // namespace

TEST(StringParser, SplitsAtWholeDelimitersAndDropsEmptyPieces)
{
    // In "a:::b" the first two colons form the delimiter and the third stays with "b", so matches
    // are taken from the left.
    const struct
    {
        const char* text;
        const char* delimiter;
        std::vector<std::string> pieces;
    } cases[] = {
        {"/mnt//mtd/", "/", {"mnt", "mtd"}},
        {"mnt", "/", {"mnt"}},
        {"", "/", {}},
        {"///", "/", {}},
        {"a::b:c", "::", {"a", "b:c"}},
        {"a:::b", "::", {"a", ":b"}},
        {"::a::", "::", {"a"}},
        {"a b", "", {"a b"}}, // an empty delimiter keeps the whole text
        {"", "", {}},
    };
    for (const auto& c : cases) {
        StringParser parser;
        EXPECT_EQ(1, parser.parse(c.text, c.delimiter)) << c.text;
        EXPECT_EQ(c.pieces, piecesOf(parser)) << '"' << c.text << "\" at \"" << c.delimiter << '"';
    }
}

TEST(StringParser, NullArgumentsFailAndLeaveNoPieces)
{
    StringParser parser;
    ASSERT_EQ(1, parser.parse("a/b", "/"));
    // A null text or delimiter returns 0 and also drops the pieces of the successful parse just
    // before it, so getCount reads 0.
    EXPECT_EQ(0, parser.parse(nullptr, "/"));
    EXPECT_EQ(0, parser.getCount());
    ASSERT_EQ(1, parser.parse("a/b", "/"));
    EXPECT_EQ(0, parser.parse("a/b", nullptr));
    EXPECT_EQ(0, parser.getCount());
}

TEST(StringParser, ParseReplacesThePieces)
{
    StringParser parser;
    ASSERT_EQ(1, parser.parse("a/b/c", "/"));
    ASSERT_EQ(1, parser.parse("x", "/"));
    EXPECT_EQ(std::vector<std::string>{"x"}, piecesOf(parser));
}

TEST(StringParser, IndexAtOrPastTheCountGivesEmpty)
{
    StringParser parser;
    ASSERT_EQ(1, parser.parse("a/b", "/"));
    EXPECT_EQ("b", parser.getString(1));
    EXPECT_EQ("", parser.getString(2));
    // ~0u, the largest unsigned index, still yields the empty string.
    EXPECT_EQ("", parser.getString(~0u));
}

TEST(StringParser, PiecesPassThroughTheMemoryHistory)
{
    StringParser parser;
    // The expected size=24 is one more than the 23 characters of the one piece between the
    // slashes.
    ASSERT_EQ(1, parser.parse("/twenty-three-characters/", "/"));
    CapturedOutput captured;
    dumpMemHistory();
    EXPECT_NE(std::string::npos,
              captured.text().find(",alloc in StringParser line 33 size=24,"));
}
