#ifndef XML_CHARACTER_REFERENCE_H
#define XML_CHARACTER_REFERENCE_H

#include <cstddef>
#include <cstdint>

/// Above the last Unicode character: the value of a reference too large to hold.
constexpr uint32_t REFERENCE_TOO_LARGE = 0x110000;

/// A numeric character reference as the XML library reads it.
struct CharacterReference
{
    /// From its '&' up to and with the ';' at which the library ends it.
    size_t m_nLength = 0;
    /// Spelt as XML spells a reference: "&#" and decimal digits, or "&#x"
    /// and hex digits, then that ';', nothing else between.
    bool m_bSpeltWhole = false;
    /// The character that the digits the library adds up name: exact up to
    /// U+10FFFF, REFERENCE_TOO_LARGE for anything above, however many digits
    /// (the library's sum wraps, differently on 32 and 64 bits). Of a
    /// reference not spelt whole, the library reads only the digits after
    /// the last '#' or 'x' before its ';'.
    uint32_t m_nCharacter = 0;
};

/// Reads the reference whose "&#" stands at text, with the library's extent:
/// the library ends a reference at the first ';' after its "&#" or "&#x",
/// wherever it stands, and adds up the digits between that ';' and the last
/// 'x' (or '#') before it. So "&#x4E2D\" b=\"&#x4E2D;" is one reference to
/// U+4E2D that takes the quote and the next attribute with it, and
/// "&#xE9x4E2D;" one to U+4E2D; neither is spelt whole. The text must end in
/// a NUL byte (the library's steps stop there).
/// @returns true and the reference where the library reads one; false where
/// none stands, or where the library's parse stops at it (no ';' after it, a
/// byte other than a digit among the digits it reads).
bool readCharacterReference(const char* text, CharacterReference& reference);

/// The one test of whether a reference names a character at all: not 0, not
/// a UTF-16 surrogate (U+D800 to U+DFFF), not above U+10FFFF. A reference
/// that does not can be held by no reading. (XML forbids some characters
/// more, which the write refuses: xml_write_check.h.)
bool namesCharacter(uint32_t value);

#endif
