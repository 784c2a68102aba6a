#include "xml/xml_character_reference.h"

#include <cstring>

namespace
{
int digitValue(char c, uint32_t base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// The value of the digits from first to end, exact up to U+10FFFF.
uint32_t valueOf(const char* first, const char* end, uint32_t base)
{
    uint32_t value = 0;
    for (const char* digit = first; digit < end; ++digit) {
        // Past the last character the value stays too large, without overflowing.
        value = value < REFERENCE_TOO_LARGE ? value * base + static_cast<uint32_t>(digitValue(*digit, base))
                                            : REFERENCE_TOO_LARGE;
    }
    return value < REFERENCE_TOO_LARGE ? value : REFERENCE_TOO_LARGE;
}
} // namespace

bool readCharacterReference(const char* text, CharacterReference& reference)
{
    // TiXmlBase::GetEntity: "&#" and a byte after it, then hex digits after
    // an 'x' there, decimal ones otherwise.
    if (text[0] != '&' || text[1] != '#' || text[2] == '\0')
        return false;
    const bool hex = text[2] == 'x';
    const uint32_t base = hex ? 16 : 10;
    const char* digits = text + (hex ? 3 : 2);
    if (*digits == '\0')
        return false;
    const char* end = std::strchr(digits, ';');
    if (end == nullptr)
        return false;
    // Backwards from the ';' to the nearest marker, which stands at text[2]
    // (hex) or text[1] (decimal) at the latest.
    const char marker = hex ? 'x' : '#';
    const char* first = end;
    for (; first[-1] != marker; --first) {
        if (digitValue(first[-1], base) < 0)
            return false;
    }
    reference.m_nLength = static_cast<size_t>(end + 1 - text);
    reference.m_bSpeltWhole = first == digits && first != end;
    reference.m_nCharacter = valueOf(first, end, base);
    return true;
}

bool namesCharacter(uint32_t value)
{
    return value != 0 && (value < 0xD800 || value > 0xDFFF) && value < REFERENCE_TOO_LARGE;
}
