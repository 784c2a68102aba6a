#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "IconvTool.h"
#include "text/LabelCharset.h"

// The bytes of single characters in the charset a declaration's label names,
// as iconv(1) gives them, and the labels and characters that cannot be put
// into a text of that charset as its own bytes.

namespace
{
/// The UTF-8 of a character, for iconv(1).
std::string utf8Of(uint32_t character)
{
    std::string bytes;
    if (character < 0x80) {
        bytes += static_cast<char>(character);
    } else if (character < 0x800) {
        bytes += static_cast<char>(0xC0 | (character >> 6));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        bytes += static_cast<char>(0xE0 | (character >> 12));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        bytes += static_cast<char>(0xF0 | (character >> 18));
        bytes += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        bytes += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (character & 0x3F));
    }
    return bytes;
}
} // namespace

TEST(LabelCharset, GivesACharactersBytesAsIconvDoes)
{
    const struct
    {
        const char* label;
        uint32_t character;
        std::string bytes;
    } cases[] = {
        {"gb2312", 0x4E2D, "\xD6\xD0"},
        {"GB2312", 0xE9, "\xA8\xA6"},
        {"gb2312", 0x3000, "\xA1\xA1"}, // the ideographic space: no white space of the markup
        // GBK's second byte may be ASCII, where no markup is.
        {"GBK", 0x4E02, "\x81\x40"},
        {"GBK", 0x20AC, "\x80"},
        {"GB18030", 0x10000, "\x90\x30\x81\x30"},
        {"iso-8859-1", 0xFF, "\xFF"},
        {"ISO_8859-15", 0x20AC, "\xA4"},
        {"big5", 0x4E2D, "\xA4\xA4"},
        {"SHIFT_JIS", 0x30BE, "\x83\x5D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", U+" + std::to_string(c.character));
        LabelCharset charset(c.label);
        EXPECT_TRUE(charset.isUsable());
        std::string bytes = "(none)";
        ASSERT_TRUE(charset.bytesOf(c.character, bytes));
        EXPECT_EQ(c.bytes, bytes);
        EXPECT_EQ(c.bytes, runIconv("UTF-8", c.label, utf8Of(c.character)).out);
    }
}

TEST(LabelCharset, RefusesWhatATextOfTheCharsetCannotHoldAsItsOwnBytes)
{
    const struct
    {
        const char* name;
        const char* label;
        uint32_t character;
        bool usable;
    } cases[] = {
        {"a character the charset lacks", "iso-8859-1", 0x4E2D, true},
        {"a character GB2312 lacks", "gb2312", 0xC0, true},
        {"a surrogate", "gb2312", 0xD800, true},
        {"past Unicode", "GB18030", 0x110000, true},
        // iconv gives U+301C the bytes 81 60, which read back as U+FF5E.
        {"a character the charset holds only as another one", "CP932", 0x301C, true},
        {"a charset iconv does not know", "x-none", 0xE9, false},
        {"an empty label", "", 0xE9, false},
        {"iconv's options", "iso-8859-1//TRANSLIT", 0x100, false},
        {"a blank in the name", "gb2312 ", 0x4E2D, false},
        // Charsets that do not keep ASCII as it stands.
        {"UTF-16", "utf-16", 0x4E2D, false},
        {"UTF-7", "utf-7", 0x4E2D, false},
        {"UTF-32", "UTF-32", 0x4E2D, false},
        // Stateful charsets read ESC, SO and SI as shifts.
        {"ISO-2022-JP", "ISO-2022-JP", 0x4E2D, false},
        {"ISO-2022-KR", "ISO-2022-KR", 0xAC00, false},
        // '~' written as "~~".
        {"HZ", "HZ-GB-2312", 0x4E2D, false},
        // 5C is U+00A5 in Shift_JIS, which the markup never uses: usable,
        // though U+00A5's byte is ASCII.
        {"Shift_JIS", "SHIFT_JIS", 0xA5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LabelCharset charset(c.label);
        EXPECT_EQ(c.usable, charset.isUsable());
        std::string bytes = "untouched";
        EXPECT_FALSE(charset.bytesOf(c.character, bytes));
        EXPECT_EQ("untouched", bytes);
    }
}

TEST(LabelCharset, ReadsBytesWholeOnlyAsWholeCharacters)
{
    const struct
    {
        const char* label;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"gb2312", "\xD6\xD0", true},
        {"gb2312", "a\xD6\xD0" "b", true},
        {"gb2312", "\xD6", false},       // cut short
        {"gb2312", "\xB0\xD6\xD0", false}, // B0 D6, then D0 cut short
        {"gb2312", "\x81\x40", false},  // GBK's, not GB2312's
        {"GBK", "\x81\x40", true},
        {"big5", "\xA4", false},
        {"big5", "\xA4]", true},
        {"iso-8859-1", "caf\xE9", true},
        {"x-none", "a", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + (", " + testing::PrintToString(c.bytes)));
        LabelCharset charset(c.label);
        EXPECT_EQ(c.whole, charset.readsWhole(c.bytes));
        EXPECT_EQ(c.whole, runIconv(c.label, "UTF-8", c.bytes).ok);
    }
}
