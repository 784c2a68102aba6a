/*
 * Turns configuration texts into typed values and back, and packs integers into little-endian byte
 * arrays. The int and long parses share leadingInt, so each ends in the 32-bit signed range;
 * unsigned long uses strtod instead. Numeric formatting goes through formatValue's fixed 256-byte
 * buffer, which refuses text that would not fit.
 */
#include "text/value_convert.h"

#include <strings.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t FORMAT_BUFFER_BYTES = 256;
constexpr unsigned long UINT32_LARGEST = 4294967295UL;

long leadingLong(const std::string& text)
{
    // Base 10 with no end pointer: "0x1A" reads as 0, trailing text is ignored, and no digits give
    // 0.
    return strtol(text.c_str(), nullptr, 10);
}

// strtol saturates at the range of long: on the camera that is the int
// range already, on a 64-bit host it is clamped here to give the same.
int leadingInt(const std::string& text)
{
    const long value = leadingLong(text);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool isWord(const std::string& text, const char* word)
{
    // The size test comes first because strcasecmp stops at a NUL, so "true" followed by a NUL
    // byte would otherwise match.
    return text.size() == strlen(word) && strcasecmp(text.c_str(), word) == 0;
}

int formatValue(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int formatValue(std::string& out, const char* format, ...)
{
    char buffer[FORMAT_BUFFER_BYTES] = {};
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the length the whole text needs, so a result at or past the buffer size
    // means it was cut; 1e300 with "%f" needs 308 bytes.
    const int length = vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // Refused rather than cut: a cut number would read as another value.
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer)
        return 0;
    out.assign(buffer, static_cast<size_t>(length));
    return 1;
}

template <class Number>
Number fromLittleEndian(const uint8_t* bytes, int n)
{
    if (bytes == nullptr || n < 1)
        return 0;
    const int count = n < static_cast<int>(sizeof(Number)) ? n : static_cast<int>(sizeof(Number));
    Number value = 0;
    // Reads from the last counted byte down, shifting left each time, so bytes[0] ends up lowest:
    // {0x01, 0x02} with n = 2 gives 0x0201.
    for (int i = count - 1; i >= 0; --i)
        value = static_cast<Number>((value << 8) | bytes[i]);
    return value;
}
} // namespace

int stringToValue(const std::string& text, int& out)
{
    out = leadingInt(text);
    return 1;
}

int stringToValue(const std::string& text, unsigned int& out)
{
    // Texts above INT_MAX become 2147483647 before the cast keeps the bit pattern.
    out = static_cast<unsigned int>(leadingInt(text));
    return 1;
}

int stringToValue(const std::string& text, long& out)
{
    // Uses the int clamp rather than strtol's own, so a 64-bit long gets the same 32-bit limits.
    out = leadingInt(text);
    return 1;
}

int stringToValue(const std::string& text, unsigned long& out)
{
    const double number = strtod(text.c_str(), nullptr);
    // Comparisons with NaN are false, so the negated test catches NaN along with zero and
    // negatives.
    if (!(number > 0)) // negative, zero or NaN
        out = 0;
    else if (number >= static_cast<double>(UINT32_LARGEST))
        out = UINT32_LARGEST;
    else
        out = static_cast<unsigned long>(number);
    return 1;
}

int stringToValue(const std::string& text, double& out)
{
    out = strtod(text.c_str(), nullptr);
    return 1;
}

int stringToValue(const std::string& text, char& out)
{
    if (text.size() != 1)
        return 0;
    out = text[0];
    return 1;
}

int stringToValue(const std::string& text, bool& out)
{
    if (isWord(text, "true"))
        out = true;
    else if (isWord(text, "false"))
        out = false;
    else
        return 0;
    return 1;
}

int valueToString(const double& value, std::string& out)
{
    return formatValue(out, "%f", value);
}

int valueToString(const int& value, std::string& out)
{
    return formatValue(out, "%d", value);
}

int valueToString(const unsigned int& value, std::string& out)
{
    // Printing the signed pattern makes 4294967295 read "-1", which stringToValue turns back into
    // the same value.
    return formatValue(out, "%d", static_cast<int>(value));
}

int valueToString(const long& value, std::string& out)
{
    return formatValue(out, "%ld", value);
}

int valueToString(const unsigned long& value, std::string& out)
{
    return formatValue(out, "%lu", value);
}

int valueToString(const char& value, std::string& out)
{
    if (value == '\0')
        return 0;
    out.assign(1, value);
    return 1;
}

int valueToString(const bool& value, std::string& out)
{
    out = value ? "true" : "false";
    return 1;
}

uint32_t bytesToUInt32(const uint8_t* bytes, int n)
{
    return fromLittleEndian<uint32_t>(bytes, n);
}

uint64_t bytesToUInt64(const uint8_t* bytes, int n)
{
    return fromLittleEndian<uint64_t>(bytes, n);
}

void uint64ToBytes(uint8_t* out, int64_t value, int n)
{
    if (out == nullptr)
        return;
    const uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < n; ++i)
        out[i] = i < 8 ? static_cast<uint8_t>(bits >> (8 * i)) : 0;
}
