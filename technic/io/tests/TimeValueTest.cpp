/*
 * Pins down TimeValue's rules: construction from fields, from a double or from an NTP timestamp,
 * setters that refuse negatives, addition that carries, subtraction that leaves the value
 * unchanged when the result would be negative, and ordering by seconds and then microseconds. Each
 * case is checked through expectValue, which compares both fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "io/TimeValue.h"

namespace
{
// Expected seconds and microseconds, in the order TimeValue's constructor takes them.
struct Expected
{
    int seconds;
    int microseconds;
};

void expectValue(const Expected& expected, const TimeValue& value)
{
    EXPECT_EQ(expected.seconds, value.getSeconds());
    EXPECT_EQ(expected.microseconds, value.getMicroseconds());
}

TimeValue make(const Expected& value)
{
    return TimeValue(value.seconds, value.microseconds);
}
} // namespace

TEST(TimeValue, DefaultIsZero)
{
    expectValue({0, 0}, TimeValue());
}

TEST(TimeValue, FromSecondsAsDouble)
{
    // The fraction becomes microseconds, so 1.5 gives 1 s and 500000 µs. Negative and NaN inputs
    // give zero.
    const struct
    {
        double seconds;
        Expected expected;
    } cases[] = {
        {1.5, {1, 500000}},
        {0.25, {0, 250000}},
        {0.0, {0, 0}},
        {-0.5, {0, 0}},
        {std::nan(""), {0, 0}},
        // Beyond the int range the value is held at the top, not converted.
        {3e9, {std::numeric_limits<int>::max(), 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        expectValue(c.expected, TimeValue(c.seconds));
    }
}

TEST(TimeValue, NegativeFieldsAreStoredAsZero)
{
    // Each negative field is stored as 0 on its own, and the other field is kept.
    expectValue({0, 7}, TimeValue(-3, 7));
    expectValue({4, 0}, TimeValue(4, -1));
}

TEST(TimeValue, FromNtpTimestamp)
{
    // NTP counts seconds from 1900, 2208988800 seconds before the Unix epoch. Its fraction is in
    // units of 2^-32 s, so 0x80000000 is half a second, or 500000 µs, and 0xFFFFFFFF truncates to
    // 999999.
    const struct
    {
        uint32_t seconds;
        uint32_t fraction;
        Expected expected;
    } cases[] = {
        {2208988801u, 0x80000000u, {1, 500000}},
        {2208988800u + 1372914367u, 0xFFFFFFFFu, {1372914367, 999999}}, // 2013-07-04 05:06:07
        {0xFFFFFFFFu, 0, {2085978495, 0}},
        // Before 1970 in the first era.
        {0x80000000u, 0x80000000u, {0, 0}},
        {2208988799u, 0, {0, 0}},
        // Counts with the high bit clear belong to the next era (2036 on) ...
        {0, 0, {2085978496, 0}},
        {61505151u, 0, {std::numeric_limits<int32_t>::max(), 0}}, // 2038-01-19 03:14:07
        // ... until the signed 32-bit second count ends.
        {61505152u, 0, {0, 0}},
        {0x7FFFFFFFu, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        expectValue(c.expected, TimeValue(NtpTimestamp{c.seconds, c.fraction}));
    }
}

// Both setters return 0 and keep the field when given a negative value, and return 1 after storing
// one.
TEST(TimeValue, SettersRefuseNegativeValues)
{
    TimeValue value(3, 4);
    EXPECT_EQ(0, value.setSeconds(-1));
    EXPECT_EQ(0, value.setMicroseconds(-1));
    expectValue({3, 4}, value);
    EXPECT_EQ(1, value.setSeconds(0));
    EXPECT_EQ(1, value.setMicroseconds(999999));
    expectValue({0, 999999}, value);
}

TEST(TimeValue, AdditionCarriesIntoSeconds)
{
    // Microseconds of 1000000 or more carry into the seconds: 999999 + 999999 = 1999998 becomes 1
    // s and 999998 µs.
    const struct
    {
        Expected left;
        Expected right;
        Expected sum;
    } cases[] = {
        {{1, 999999}, {0, 1}, {2, 0}},
        {{1, 500000}, {0, 500000}, {2, 0}},
        {{1, 2}, {3, 4}, {4, 6}},
        {{0, 999999}, {0, 999999}, {1, 999998}},
    };
    for (const auto& c : cases) {
        TimeValue value = make(c.left);
        value += make(c.right);
        expectValue(c.sum, value);
    }
}

TEST(TimeValue, SubtractionBorrowsAndNeverGoesNegative)
{
    // When the microseconds run short, a second is borrowed: 5 s 0 µs minus 2 s 1 µs gives 2 s
    // 999999 µs.
    const struct
    {
        Expected left;
        Expected right;
        Expected difference;
    } cases[] = {
        {{5, 0}, {2, 1}, {2, 999999}},
        {{3, 5}, {3, 5}, {0, 0}},
        {{3, 7}, {1, 2}, {2, 5}},
        // A smaller value is left as it is, not clamped to zero.
        {{1, 0}, {2, 0}, {1, 0}},
        {{3, 4}, {3, 5}, {3, 4}},
    };
    for (const auto& c : cases) {
        TimeValue value = make(c.left);
        value -= make(c.right);
        expectValue(c.difference, value);
    }
}

// Seconds decide first, so 4 s 0 µs is greater than 3 s 999999 µs.
TEST(TimeValue, ComparesSecondsThenMicroseconds)
{
    const TimeValue a(3, 5);
    const TimeValue b(3, 6);
    const TimeValue c(4, 0);
    const TimeValue d(3, 999999);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(b <= TimeValue(3, 6));
    EXPECT_TRUE(b >= TimeValue(3, 6));
    EXPECT_FALSE(b < TimeValue(3, 6));
    EXPECT_FALSE(b > TimeValue(3, 6));
    EXPECT_TRUE(c > d);
    EXPECT_TRUE(d < c);
    EXPECT_FALSE(c <= d);
}
