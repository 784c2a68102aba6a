/*
 * Pins down value_convert's behaviour for each overload, with results that must hold both where
 * long is 32-bit and where it is 64-bit. Each case starts from a value that the conversion must
 * overwrite or, for the refusing overloads, leave as it was, so the return value and the effect on
 * out are checked together. The byte-array tests cover little-endian reading with short,
 * oversized, zero and negative lengths, and writing past the eighth byte.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "text/value_convert.h"

// Every case runs on the camera's build (long 32-bit, plain char unsigned)
// and on the host's (long 64-bit, plain char signed) and expects the same.

TEST(StringToValue, IntTakesTheLeadingNumberSaturated)
{
    // "0x1A" gives 0 because parsing is base 10 and stops at the x. "4294967297" would become 1 if
    // a 64-bit long were cut to int, so the expected INT_MAX shows that it is clamped first.
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"12abc", 12},          {"abc", 0},           {"", 0},
        {"  -42", -42},         {"+7", 7},            {"0x1A", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"4294967297", INT_MAX}, // no wrap on a 64-bit long
        {"-2147483649", INT_MIN}, {"99999999999999999999", INT_MAX},
    };
    for (const auto& c : cases) {
        // No case expects -1, so every text, even the empty one, must write out.
        int out = -1;
        EXPECT_EQ(1, stringToValue(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(StringToValue, UnsignedIntBehavesAsInt)
{
    const struct
    {
        const char* text;
        // "4294967295" first saturates to INT_MAX as an int and becomes 2147483647, while "-1"
        // keeps its bit pattern as 4294967295.
        unsigned int value;
    } cases[] = {
        {"12abc", 12u}, {"-1", 4294967295u}, {"4294967295", 2147483647u}, {"x", 0u},
    };
    for (const auto& c : cases) {
        unsigned int out = 5;
        EXPECT_EQ(1, stringToValue(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(StringToValue, LongSaturatesAt32BitsOnEveryBuild)
{
    // -2147483647L - 1 writes the lowest 32-bit long without the literal 2147483648L, which does
    // not fit a 32-bit long.
    const struct
    {
        const char* text;
        long value;
    } cases[] = {
        {"-12x", -12L},
        {"2147483647", 2147483647L},
        {"2147483648", 2147483647L}, // one past the camera's largest long: no 64-bit value on the host
        {"-2147483648", -2147483647L - 1},
        {"-2147483649", -2147483647L - 1},
        {"99999999999999999999", 2147483647L},
        {"-99999999999999999999", -2147483647L - 1},
    };
    for (const auto& c : cases) {
        long out = 5;
        EXPECT_EQ(1, stringToValue(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(StringToValue, UnsignedLongIsAWholeNumberOf32Bits)
{
    const struct
    {
        const char* text;
        unsigned long value;
    } cases[] = {
        {"12.9", 12UL},           {"-3", 0UL},          {"1e3", 1000UL},
        {"4294967295", 4294967295UL}, {"5000000000", 4294967295UL}, // 32-bit even where unsigned long is wider
        {"nan", 0UL},             {"inf", 4294967295UL}, {"-inf", 0UL},
        {"abc", 0UL},
    };
    // Values go through strtod, so "1e3" reads as 1000, "12.9" drops its fraction, "inf" saturates
    // at 4294967295 and "nan" gives 0.
    for (const auto& c : cases) {
        unsigned long out = 7;
        EXPECT_EQ(1, stringToValue(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
}

TEST(StringToValue, Double)
{
    double out = 0;
    EXPECT_EQ(1, stringToValue("1.5kg", out));
    EXPECT_EQ(1.5, out);
    // "none" has no leading number, so the value is 0 and the call still returns 1.
    EXPECT_EQ(1, stringToValue("none", out));
    EXPECT_EQ(0.0, out);
}

TEST(StringToValue, CharNeedsExactlyOneByte)
{
    char out = 'z';
    EXPECT_EQ(1, stringToValue("\xE9", out)); // above 0x7F: negative on the host, not on the camera
    EXPECT_EQ(0xE9, static_cast<unsigned char>(out));
    EXPECT_EQ(0, stringToValue("", out));
    // Texts of any length other than one return 0, and out keeps the byte written before.
    EXPECT_EQ(0, stringToValue("ab", out));
    EXPECT_EQ(0xE9, static_cast<unsigned char>(out));
}

TEST(StringToValue, BoolTakesTrueOrFalseInAnyCase)
{
    const struct
    {
        const char* text;
        int result;
        bool value;
    } cases[] = {
        {"true", 1, true}, {"TRUE", 1, true},  {"False", 1, false}, {"yes", 0, true},
        {"1", 0, true},    {"", 0, true},      {"truex", 0, true},  {"tru", 0, true},
    };
    // Refused texts return 0 and leave out at its starting true, so "False" is the only case that
    // changes it.
    for (const auto& c : cases) {
        bool out = true;
        EXPECT_EQ(c.result, stringToValue(c.text, out)) << c.text;
        EXPECT_EQ(c.value, out) << c.text;
    }
    bool out = false;
    // The string holds five bytes, the last a NUL, so the length test rejects it even though its
    // first four bytes spell "true", and out stays false.
    EXPECT_EQ(0, stringToValue(std::string("true\0", 5), out));
    EXPECT_FALSE(out);
}

TEST(ValueToString, FormatsEachType)
{
    std::string out;
    EXPECT_EQ(1, valueToString(1.5, out));
    EXPECT_EQ("1.500000", out);
    EXPECT_EQ(1, valueToString(-2147483647 - 1, out));
    EXPECT_EQ("-2147483648", out);
    EXPECT_EQ(1, valueToString(4294967295u, out));
    // The unsigned int is printed through its signed 32-bit pattern, so all ones reads "-1".
    EXPECT_EQ("-1", out);
    EXPECT_EQ(1, valueToString(-5L, out));
    EXPECT_EQ("-5", out);
    EXPECT_EQ(1, valueToString(4294967295UL, out));
    EXPECT_EQ("4294967295", out);
    EXPECT_EQ(1, valueToString(true, out));
    EXPECT_EQ("true", out);
    EXPECT_EQ(1, valueToString(false, out));
    EXPECT_EQ("false", out);
    EXPECT_EQ(1, valueToString('\xE9', out));
    EXPECT_EQ("\xE9", out);
}

TEST(ValueToString, UnsignedIntTextsComeBack)
{
    // Includes values above INT_MAX, which print as negative texts and must read back as the same
    // unsigned value.
    for (unsigned int value : {0u, 1u, 2147483647u, 2147483648u, 4294967295u}) {
        std::string text;
        unsigned int back = 0;
        ASSERT_EQ(1, valueToString(value, text));
        ASSERT_EQ(1, stringToValue(text, back));
        EXPECT_EQ(value, back) << text;
    }
}

TEST(ValueToString, RefusesWithoutChangingOut)
{
    std::string out = "kept";
    EXPECT_EQ(0, valueToString('\0', out));
    EXPECT_EQ("kept", out);
    // 1e300 with six decimals needs 308 bytes, more than the 255 a text may have.
    EXPECT_EQ(0, valueToString(1e300, out));
    EXPECT_EQ("kept", out);
    // 1e200 prints as 201 digits plus ".000000", 208 bytes, which is within the limit.
    EXPECT_EQ(1, valueToString(1e200, out));
    EXPECT_LT(out.size(), 256u);
    EXPECT_EQ(".000000", out.substr(out.size() - 7));
}

TEST(ValueToString, NotANumber)
{
    std::string out;
    EXPECT_EQ(1, valueToString(std::nan(""), out));
    EXPECT_EQ("nan", out);
}

TEST(ByteArrays, LittleEndian)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88, 0x99};
    EXPECT_EQ(0x04030201u, bytesToUInt32(bytes, 4));
    // Lengths past the type's size are cut to 4 or 8 bytes, so later bytes do not count; 0 and
    // negative lengths give 0.
    EXPECT_EQ(0x04030201u, bytesToUInt32(bytes, 9));
    EXPECT_EQ(0x0201u, bytesToUInt32(bytes, 2));
    EXPECT_EQ(0u, bytesToUInt32(bytes, 0));
    EXPECT_EQ(0u, bytesToUInt32(bytes, -1));
    // The eighth byte, 0x88, becomes the most significant byte of the result.
    EXPECT_EQ(0x8807060504030201ULL, bytesToUInt64(bytes, 8));
    EXPECT_EQ(0x8807060504030201ULL, bytesToUInt64(bytes, 9));
    EXPECT_EQ(0x030201ULL, bytesToUInt64(bytes, 3));
    EXPECT_EQ(0ULL, bytesToUInt64(bytes, 0));
}

TEST(ByteArrays, Uint64ToBytes)
{
    uint8_t out[10];
    memset(out, 0xAA, sizeof out);
    uint64ToBytes(out, -2, 10); // past the eighth byte: 0
    // In two's complement -2 is all ones except its lowest byte, so eight bytes FE FF … FF are
    // written and the two extra bytes become zero.
    const uint8_t expected[] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(0, memcmp(expected, out, sizeof out));

    memset(out, 0xAA, sizeof out);
    uint64ToBytes(out, 0x0102030405060708LL, 3);
    EXPECT_EQ(0x08, out[0]);
    EXPECT_EQ(0x06, out[2]);
    // Only the three requested bytes are written, least significant first, so out[3] keeps its
    // fill; a length of 0 writes nothing.
    EXPECT_EQ(0xAA, out[3]);
    uint64ToBytes(out, 1, 0);
    EXPECT_EQ(0x08, out[0]);

    uint64ToBytes(out, 0x0102030405060708LL, 8);
    EXPECT_EQ(0x0102030405060708ULL, bytesToUInt64(out, 8));
}
