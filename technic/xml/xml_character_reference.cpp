#include "xml/xml_character_reference.h"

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
} // namespace

bool readCharacterReference(const std::string& text, size_t at, uint32_t& value)
{
    if (text.compare(at, 2, "&#") != 0)
        return false;
    size_t cursor = at + 2;
    const uint32_t base = cursor < text.size() && text[cursor] == 'x' ? 16 : 10;
    if (base == 16)
        ++cursor;
    uint32_t read = 0;
    size_t digits = 0;
    for (int digit; cursor < text.size() && (digit = digitValue(text[cursor], base)) >= 0; ++cursor, ++digits) {
        // Past the last character the value stays too large, without overflowing.
        read = read < REFERENCE_TOO_LARGE ? read * base + static_cast<uint32_t>(digit) : REFERENCE_TOO_LARGE;
    }
    if (digits == 0 || cursor >= text.size() || text[cursor] != ';')
        return false;
    value = read < REFERENCE_TOO_LARGE ? read : REFERENCE_TOO_LARGE;
    return true;
}
