/*
 * Checks writtenInOrder from LogLines.h. It accepts pieces found in the text one after another,
 * each beginning at or after the previous piece's end with any other lines between. It refuses
 * pieces that are missing, swapped or overlapping, and its message names the failing piece.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogLines.h"

namespace
{
// Six lines ending at offset 51; "kick\n" stands twice, at offsets 21 and 41, and every other line
// once, which the repeated-piece cases rely on.
const std::string TEXT = "start\nworker: step 1\nkick\nworker: step 2\nkick\ndone\n";
} // namespace

TEST(WrittenInOrderTest, TellsPiecesInTheirOrderFromOthers)
{
    const struct
    {
        const char* what;
        std::string text;
        std::vector<std::string> pieces;
        bool inOrder;
    } cases[] = {
        {"no pieces", TEXT, {}, true},
        {"in order, with other lines between", TEXT, {"start\n", "worker: step 1\n", "worker: step 2\n", "done\n"},
         true},
        {"one piece of several lines", TEXT, {"worker: step 2\nkick\ndone\n"}, true},
        {"a piece repeated where the text repeats it", TEXT, {"kick\n", "kick\n"}, true},
        {"a piece the text does not hold", TEXT, {"start\n", "worker: step 3\n"}, false},
        {"swapped pieces", TEXT, {"worker: step 2\n", "worker: step 1\n"}, false},
        {"a piece repeated that the text holds once", TEXT, {"done\n", "done\n"}, false},
        // The second piece begins inside the first: it stands before the
        // first's end, so the two were not written one after the other.
        {"overlapping pieces", "abcdef", {"abcd", "cdef"}, false},
        {"a piece only before the previous one's end", "abcdef", {"abc", "bc"}, false},
        {"pieces that meet", "abcdef", {"abc", "def"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The result also carries a message (see the next test), so it is cast to bool to compare
        // with the case's verdict.
        EXPECT_EQ(c.inOrder, static_cast<bool>(writtenInOrder(c.text, c.pieces)));
    }
}

TEST(WrittenInOrderTest, SaysWhichPieceFailedAndWhy)
{
    const testing::AssertionResult missing = writtenInOrder(TEXT, {"start\n", "late\n"});
    EXPECT_NE(std::string::npos, std::string(missing.message()).find("piece 1 \"late\n\" is missing"))
        << missing.message();
    // "kick\ndone\n" first stands at 41 and ends at 51, the text's end, so "start\n", found only
    // at 0, cannot follow it; the message gives that offset.
    const testing::AssertionResult early = writtenInOrder(TEXT, {"kick\ndone\n", "start\n"});
    EXPECT_NE(std::string::npos,
              std::string(early.message()).find("piece 1 \"start\n\" is not after offset 51, where piece 0 ends"))
        << early.message();
}
