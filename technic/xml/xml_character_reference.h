#ifndef XML_CHARACTER_REFERENCE_H
#define XML_CHARACTER_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <string>

/// Above the last Unicode character: the value of a reference too large to hold.
constexpr uint32_t REFERENCE_TOO_LARGE = 0x110000;

/// Reads the numeric character reference whose "&#" is at text[at], as the
/// XML library spells one: "&#" and decimal digits, or "&#x" and hex digits,
/// then ';'. @returns true and its value (REFERENCE_TOO_LARGE for any value
/// above U+10FFFF) when one stands there; false otherwise.
bool readCharacterReference(const std::string& text, size_t at, uint32_t& value);

#endif
