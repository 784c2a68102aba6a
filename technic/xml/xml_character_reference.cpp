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
} // namespace

bool readCharacterReference(const char* reference, uint32_t& value)
{
    if (std::strncmp(reference, "&#", 2) != 0)
        return false;
    const char* cursor = reference + 2;
    const uint32_t base = *cursor == 'x' ? 16 : 10;
    if (base == 16)
        ++cursor;
    uint32_t read = 0;
    size_t digits = 0;
    for (int digit; (digit = digitValue(*cursor, base)) >= 0; ++cursor, ++digits) {
        // Past the last character the value stays too large, without overflowing.
        read = read < REFERENCE_TOO_LARGE ? read * base + static_cast<uint32_t>(digit) : REFERENCE_TOO_LARGE;
    }
    if (digits == 0 || *cursor != ';')
        return false;
    value = read < REFERENCE_TOO_LARGE ? read : REFERENCE_TOO_LARGE;
    return true;
}

bool readCharacterReference(const std::string& text, size_t at, uint32_t& value)
{
    // The string's own terminating NUL ends a reference at its end; an
    // embedded NUL is no digit and ends it there.
    return at < text.size() && readCharacterReference(text.c_str() + at, value);
}
