#include <gtest/gtest.h>

#include <string>

#include "text/utf8_check.h"

// UTF-8 as RFC 3629 defines it (section 4's table): each lead byte's range
// at both its ends, and what lies just outside them.

TEST(Utf8Check, TakesExactlyTheFormsOfRfc3629)
{
    const struct
    {
        std::string bytes;
        bool wellFormed;
    } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {std::string("a\0b", 3), true}, // U+0000 is a character too
        {"\x7F", true},
        {"\xC2\x80", true},              // U+0080
        {"\xDF\xBF", true},              // U+07FF
        {"\xE0\xA0\x80", true},          // U+0800
        {"\xED\x9F\xBF", true},          // U+D7FF
        {"\xEE\x80\x80", true},          // U+E000
        {"\xEF\xBF\xBF", true},          // U+FFFF
        {"\xF0\x90\x80\x80", true},      // U+10000
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        // Each lead byte row at both its ends.
        {"\xE1\x80\x80", true},          // U+1000
        {"\xEC\xBF\xBF", true},          // U+CFFF
        {"\xEC\x9D\xB4", true},          // U+C774, a Hangul syllable
        {"\xF1\x80\x80\x80", true},      // U+40000
        {"\xF3\xBF\xBF\xBF", true},      // U+FFFFF
        {"\xF3\xA0\x84\x80", true},      // U+E0100
        {"caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87", true},
        // Overlong forms.
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xF0\x8F\xBF\xBF", false},
        // Surrogates, and values above U+10FFFF.
        {"\xED\xA0\x80", false},
        {"\xED\xBF\xBF", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        // Five- and six-byte forms, and bytes that never occur.
        {"\xF8\x88\x80\x80\x80", false},
        {"\xFC\x84\x80\x80\x80\x80", false},
        {"\xFE", false},
        {"\xFF", false},
        // Stray continuation bytes, sequences cut short or broken.
        {"\x80", false},
        {"a\xBF", false},
        {"\xC3", false},
        {"\xE4\xB8", false},
        {"\xF0\x9F\x98", false},
        {"\xC3\x41", false},
        {"\xE4\x41\xAD", false},
        {"\xE4\xB8\xC3\xA9", false},
        // A byte above the continuation range in third or fourth place.
        {"x\xE4\xB8\xC3y", false},
        {"x\xF0\x90\x80\xC3y", false},
        {"x\xF1\x80\xC0\x80y", false},
        {std::string("\xE4\xB8\0", 3), false},
        // GB2312 bytes.
        {"\xD6\xD0\xCE\xC4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(c.wellFormed, isWellFormedUtf8(c.bytes));
    }
}

TEST(Utf8Check, ASequenceIsReadOnlyWithinTheBytesAvailable)
{
    const char zhong[] = "\xE4\xB8\xAD";
    EXPECT_EQ(3u, utf8SequenceLength(zhong, 3));
    EXPECT_EQ(0u, utf8SequenceLength(zhong, 2));
    EXPECT_EQ(0u, utf8SequenceLength(zhong, 0));
    EXPECT_EQ(1u, utf8SequenceLength("A\xE4", 2));
    EXPECT_EQ(4u, utf8SequenceLength("\xF0\x9F\x98\x80rest", 8));
}

TEST(Utf8Check, TheByteOrderMarkIsItsThreeBytesAtTheStart)
{
    EXPECT_TRUE(startsWithUtf8Bom("\xEF\xBB\xBF"));
    EXPECT_TRUE(startsWithUtf8Bom("\xEF\xBB\xBF<a/>"));
    for (const char* text : {"", "\xEF\xBB", "\xEF\xBB\xBE<a/>", " \xEF\xBB\xBF", "\xEF\xBF\xBF"})
        EXPECT_FALSE(startsWithUtf8Bom(text)) << testing::PrintToString(text);
    EXPECT_FALSE(startsWithUtf8Bom(nullptr));
}

TEST(Utf8Check, AsciiIsEveryByteBelow0x80)
{
    const std::string ascii = std::string("\0\t a~\x7F", 6);
    EXPECT_TRUE(isAscii(ascii.data(), ascii.size()));
    EXPECT_TRUE(isAscii("", 0));
    EXPECT_FALSE(isAscii("ab\x80", 3));
    EXPECT_FALSE(isAscii("\xFF", 1));
    // Only the bytes given count.
    EXPECT_TRUE(isAscii("ab\x80", 2));
}
