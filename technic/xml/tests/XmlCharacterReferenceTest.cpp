#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>

#include "xml/xml_character_reference.h"

// The one reader of a numeric character reference: where the XML library
// starts and ends it, what it names and whether it is spelt as XML spells
// one, checked against the library's own entity step.

namespace
{
// The library's entity step, which its parse takes at every '&' of a value
// or a text.
struct LibraryStep : TiXmlBase
{
    using TiXmlBase::GetEntity;
};

constexpr uint32_t NOT_READ = 0xFFFFFFFF;
} // namespace

TEST(XmlCharacterReferenceTest, ReadsAReferenceWithTheLibrarysExtent)
{
    const struct
    {
        std::string text;
        size_t length; // 0: no reference is read there
        bool whole;
        uint32_t character;
    } cases[] = {
        {"&#x4E2D;", 8, true, 0x4E2D},
        {"&#20013;rest", 8, true, 20013},
        {"&#xe9;", 6, true, 0xE9},
        // Not spelt whole: the library goes on to the next ';' and reads the
        // digits after the last marker before it.
        {"&#x4E2D\" note=\"&#x4E2D;.ini", 23, false, 0x4E2D},
        {"&#xE9x4E2D;", 11, false, 0x4E2D},
        {"&#12#20013;", 11, false, 20013},
        {"&#x4E2D&#x6587;", 15, false, 0x6587},
        {"&#x;", 4, false, 0},
        {"&#;", 3, false, 0},
        // Spelt whole, naming no character.
        {"&#0;", 4, true, 0},
        {"&#xD800;", 8, true, 0xD800},
        {"&#x110000;", 10, true, REFERENCE_TOO_LARGE},
        {"&#x1000000E9;", 13, true, REFERENCE_TOO_LARGE},
        {"&#4294967337;", 13, true, REFERENCE_TOO_LARGE},
        // Where the library stops its parse, or reads no number.
        {"&#X4E2D;", 0, false, NOT_READ},
        {"&#x4G;", 0, false, NOT_READ},
        {"&#x41", 0, false, NOT_READ},
        {"&#x", 0, false, NOT_READ},
        {"&#", 0, false, NOT_READ},
        {"&amp;", 0, false, NOT_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CharacterReference reference;
        const bool read = readCharacterReference(c.text.c_str(), reference);
        ASSERT_EQ(c.length != 0, read);
        if (!read)
            continue;
        EXPECT_EQ(c.length, reference.m_nLength);
        EXPECT_EQ(c.whole, reference.m_bSpeltWhole);
        EXPECT_EQ(c.character, reference.m_nCharacter);
    }
}

TEST(XmlCharacterReferenceTest, OnlyCharactersAreNamed)
{
    for (const uint32_t value : {0x0u, 0xD800u, 0xDBFFu, 0xDC00u, 0xDFFFu, 0x110000u, REFERENCE_TOO_LARGE})
        EXPECT_FALSE(namesCharacter(value)) << std::hex << value;
    for (const uint32_t value : {0x1u, 0x9u, 0x41u, 0xD7FFu, 0xE000u, 0xFFFEu, 0xFFFFu, 0x10000u, 0x10FFFFu})
        EXPECT_TRUE(namesCharacter(value)) << std::hex << value;
}

// Random texts of the pieces a reference is made of: wherever the reader
// reads one, the library's step ends at its end, and holds its character's
// low byte (the library's sum of the digits wraps only above U+10FFFF).
TEST(XmlCharacterReferenceTest, EndsEveryReferenceWhereTheLibraryDoes)
{
    const char* const pieces[] = {"&#", "&#x", "x", "#", "1", "9", "a", "F", "G", ";", "\"", " ", "&"};
    std::mt19937 random(20261213);
    for (int round = 0; round < 20000; ++round) {
        std::string text = "&#";
        const unsigned count = random() % 8;
        for (unsigned i = 0; i < count; ++i)
            text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        SCOPED_TRACE(text);
        char value[4] = {0, 0, 0, 0};
        int length = 0;
        const char* libraryEnd = LibraryStep::GetEntity(text.c_str(), value, &length, TIXML_ENCODING_LEGACY);
        CharacterReference reference;
        if (!readCharacterReference(text.c_str(), reference)) {
            // Stopped, or no number read: "&#" alone is no entity the library knows.
            EXPECT_TRUE(libraryEnd == nullptr || length == 0);
            continue;
        }
        ASSERT_NE(nullptr, libraryEnd);
        EXPECT_EQ(reference.m_nLength, static_cast<size_t>(libraryEnd - text.c_str()));
        if (reference.m_nCharacter < REFERENCE_TOO_LARGE) {
            EXPECT_EQ(static_cast<char>(reference.m_nCharacter & 0xFF), value[0]);
        }
    }
}
