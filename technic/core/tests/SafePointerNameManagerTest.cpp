/*
 * Tests the per-name counts kept by SafePointerNameManager and its two reports. reportAbove
 * appends the map size, the total, and every name whose count is above a threshold, sorted by
 * unsigned bytes. reportTop appends the n largest counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/SafePointerNameManager.h"

namespace
{
void setCounts(SafePointerNameManager& names, const std::vector<std::pair<std::string, int>>& counts)
{
    for (const auto& entry : counts)
        for (int i = 0; i < entry.second; ++i)
            names.addName(entry.first.c_str());
}
} // namespace

TEST(SafePointerNameManager, NullAndEmptyNamesAreIgnored)
{
    SafePointerNameManager names;
    // Null and empty names change nothing, and removing an unknown name does not add it.
    names.addName(nullptr);
    names.addName("");
    names.removeName(nullptr);
    names.removeName("");
    names.removeName("unknown");
    std::string out;
    EXPECT_EQ(0, names.reportAbove(out, 50));
    EXPECT_EQ("(NameMapSize=0)(PointerCount=0)", out);
}

TEST(SafePointerNameManager, CountsMayGoBelowZeroAndStayInTheMap)
{
    SafePointerNameManager names;
    names.addName("t");
    names.addName("t");
    for (int i = 0; i < 3; ++i)
        names.removeName("t");
    std::string out;
    // Two adds and three removes leave -1; the name stays in the map and the total includes it.
    names.reportAbove(out, -5);
    EXPECT_EQ("(NameMapSize=1)(PointerCount=-1)(t,-1)", out);
}

TEST(SafePointerNameManager, ReportAboveListsCountsStrictlyAboveTheThreshold)
{
    SafePointerNameManager names;
    setCounts(names, {{"16XmlConfigureNode", 60}, {"16XmlConfigureItem", 12}, {"5Fifty", 50}, {"9FiftyOne", 51}});
    std::string out = "too much safe poniter";
    // Threshold 50 drops 5Fifty, at exactly 50, and 16XmlConfigureItem, at 12, but the total
    // counts all four: 60+12+50+51=173.
    names.reportAbove(out, 50);
    // Byte order: digits sort before letters, "16..." before "5..." before "9...".
    EXPECT_EQ("too much safe poniter(NameMapSize=4)(PointerCount=173)(16XmlConfigureNode,60)(9FiftyOne,51)", out);
}

TEST(SafePointerNameManager, NamesSortAsUnsignedBytes)
{
    SafePointerNameManager names;
    setCounts(names, {{"\xc3name", 2}, {"ab", 2}, {"a", 2}});
    std::string out;
    names.reportAbove(out, 0);
    // The high byte sorts after the ASCII names, as comparing bytes unsigned requires.
    EXPECT_EQ("(NameMapSize=3)(PointerCount=6)(a,2)(ab,2)(\xc3name,2)", out);
}

TEST(SafePointerNameManager, ReportTopKeepsSlotOrder)
{
    struct Case
    {
        std::vector<std::pair<std::string, int>> counts;
        int n;
        std::string expected;
    };
    // The first n names fill the slots, and a later name with a strictly larger count replaces the
    // smallest slot in place: the second case goes [t1,t2], then [t3,t2], then [t4,t2]. Ties keep
    // the earlier name, an n above the name count lists every name, and an n of zero or less
    // leaves the string untouched.
    const Case cases[] = {
        {{{"t1", 5}, {"t2", 1}, {"t3", 3}, {"t4", 4}}, 2, "(NameMapSize=4)(PointerCount=13)(t1,5)(t4,4)"},
        {{{"t1", 1}, {"t2", 5}, {"t3", 3}, {"t4", 4}}, 2, "(NameMapSize=4)(PointerCount=13)(t4,4)(t2,5)"},
        {{{"t1", 2}, {"t2", 2}, {"t3", 2}}, 2, "(NameMapSize=3)(PointerCount=6)(t1,2)(t2,2)"},
        {{{"t1", 2}, {"t2", 9}, {"t3", 1}}, 5, "(NameMapSize=3)(PointerCount=12)(t1,2)(t2,9)(t3,1)"},
        {{}, 1, "(NameMapSize=0)(PointerCount=0)"},
        {{{"t1", 2}}, 0, "prefix"},
        {{{"t1", 2}}, -3, "prefix"},
    };
    for (const Case& c : cases) {
        SafePointerNameManager names;
        setCounts(names, c.counts);
        std::string out = c.n > 0 ? "" : "prefix";
        names.reportTop(out, c.n);
        EXPECT_EQ(c.expected, out) << "n=" << c.n;
    }
}

TEST(SafePointerNameManager, LongNamesAreReportedWhole)
{
    SafePointerNameManager names;
    const std::string longName(400, 'x');
    setCounts(names, {{longName, 51}});
    std::string out;
    names.reportAbove(out, 50);
    EXPECT_EQ("(NameMapSize=1)(PointerCount=51)(" + longName + ",51)", out);
}
