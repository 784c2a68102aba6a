/*
 * Tests parseModuleParam, which reads "(key=value)" groups from a parameter text into a map, along
 * with getModuleParam's lookup and keepsItsKeys. Table cases feed each text into an empty map and
 * compare both the map and the return value.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "device/module_param.h"

namespace
{
using Params = std::map<std::string, std::string>;

TEST(ModuleParam, ParsesTheGroupsOfAParameterText)
{
    const struct
    {
        std::string text;
        Params expected;
        // Defaults to 1, so only the unclosed-group cases state a result.
        int result = 1; // 0: the parse ended at an unclosed "("
    } cases[] = {
        {"(isNewInfrared=1)(GPIOInfraredLight=0,80,0)(GPIODNLevel=0,47,0)",
         {{"isNewInfrared", "1"}, {"GPIOInfraredLight", "0,80,0"}, {"GPIODNLevel", "0,47,0"}}},
        // The first occurrence of a key wins.
        {"(a=1)(b=2)(a=3)", {{"a", "1"}, {"b", "2"}}},
        {"( key = value )", {{"key", "value"}}},
        {"(   =   )", {{"", ""}}},
        {"(a=)", {{"a", ""}}},
        {"(a=b=c)", {{"a", "b=c"}}},
        // An unclosed group ends the parse.
        {"(a=1)(b", {{"a", "1"}}, 0},
        {"(a=1)(b=2", {{"a", "1"}}, 0},
        {"(a=1)(", {{"a", "1"}}, 0},
        {"(", {}, 0},
        // Comments and groups without "=" give nothing.
        {"(#a=1)(b=2)", {{"b", "2"}}},
        {"(novalue)(b=2)", {{"b", "2"}}},
        {"()(b=2)", {{"b", "2"}}},
        // Text outside the groups is ignored; ")" before "(" too.
        {"x(a=1)y z(b=2)w", {{"a", "1"}, {"b", "2"}}},
        {")(a=1)", {{"a", "1"}}},
        // A "(" inside a group belongs to it.
        {"((a=1)", {{"(a", "1"}}},
        {"", {}},
        {"no groups", {}},
        {"(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)", {{"RS485", "38400,8,0,0"}, {"Prefix", "TRQ4400_OldSensor"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Params params;
        // Keys and values are trimmed and split at the first "=": "(a=b=c)" gives key "a" with
        // value "b=c".
        EXPECT_EQ(c.result, parseModuleParam(params, c.text));
        EXPECT_EQ(c.expected, params);
    }
}

TEST(ModuleParam, KeepsWhatTheMapHeldBefore)
{
    // A key already in the map counts as an earlier occurrence, so "a" keeps "old"; "z" is not
    // touched and "b" is added.
    Params params = {{"a", "old"}, {"z", "kept"}};
    parseModuleParam(params, "(a=new)(b=2)");
    EXPECT_EQ((Params{{"a", "old"}, {"b", "2"}, {"z", "kept"}}), params);
}

TEST(ModuleParam, GetModuleParamGivesTheValueOrLeavesTheOutputAlone)
{
    const Params params = {{"isInfrared", "2"}, {"empty", ""}};
    std::string value = "untouched";
    // A missing key returns 0 and leaves the output as it was; a key whose value is empty is still
    // found and returns 1.
    EXPECT_EQ(0, getModuleParam(params, "isNewInfrared", value));
    EXPECT_EQ("untouched", value);
    EXPECT_EQ(1, getModuleParam(params, "isInfrared", value));
    EXPECT_EQ("2", value);
    EXPECT_EQ(1, getModuleParam(params, "empty", value));
    EXPECT_EQ("", value);
}

// Text after the last closed group does not matter; only a group left open makes the result false,
// as with "(Lens=2)(Iris" and "(".
TEST(ModuleParam, KeepsItsKeysUnlessTheDetailLeavesAGroupOpen)
{
    const struct
    {
        const char* detail;
        bool keeps;
    } cases[] = {{"", true}, {"(isInfrared=2)", true}, {"(Lens=2) tail", true}, {"(Lens=2)(Iris", false}, {"(", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.keeps, keepsItsKeys(c.detail, "(Sensor=M4)(Level=1)")) << c.detail;
}

} // namespace
