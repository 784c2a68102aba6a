#ifndef XML_CHARACTER_REFERENCE_H
#define XML_CHARACTER_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <string>

/// Above the last Unicode character: the value of a reference too large to hold.
constexpr uint32_t REFERENCE_TOO_LARGE = 0x110000;

/// Reads the numeric character reference whose "&#" is at reference, as the
/// XML library spells one: "&#" and decimal digits, or "&#x" and hex digits,
/// then ';'. Unlike the library, which adds the digits up in a word that
/// wraps (so that "&#x1000000E9;" reads as U+00E9), the value is exact up to
/// U+10FFFF and REFERENCE_TOO_LARGE for anything above, however many digits.
/// The text must end in a NUL byte. @returns true and the value when one
/// stands there; false otherwise.
bool readCharacterReference(const char* reference, uint32_t& value);

/// As the reader above, for the reference whose "&#" is at text[at].
bool readCharacterReference(const std::string& text, size_t at, uint32_t& value);

#endif
