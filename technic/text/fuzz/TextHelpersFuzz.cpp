// Fuzz target of the framework's text helpers: StringParser, the charset
// conversions of string_util (string and raw forms) and the value
// conversions of value_convert.
//
// Input: byte 0 picks the source charset, byte 1 the target charset, byte 2
// the delimiter's length (0 to 3), byte 3 the room given to a raw
// conversion; then the delimiter's bytes, then the text. Missing bytes count
// as 0.
//
// Findings: a crash or a read or write past a buffer (the raw conversions
// get buffers of exactly the room they are told of); pieces that differ from
// a plain left-to-right split; a conversion into a charset that holds every
// character failing for lack of room, or a text decoded and encoded again
// coming back different; the strict UTF-8 check disagreeing with libc's
// decoder on which texts are Unicode characters; an int that is not the
// text's leading number saturated to 32 bits; a value whose text does not
// read back as itself.

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "text/StringParser.h"
#include "text/string_util.h"
#include "text/utf8_check.h"
#include "text/value_convert.h"

namespace
{
struct Charset
{
    const char* m_name;
    /// Every text valid in it has one encoding, so decoding and encoding again gives the same bytes.
    bool m_bCanonical;
    /// Holds every Unicode character within four bytes (a byte-order mark included).
    bool m_bHoldsEveryCharacter;
};

constexpr Charset CHARSETS[] = {
    {CHARSET_UTF8, true, true},   {"GB2312", true, false},     {"UTF-16", false, true},
    {"UTF-16LE", true, true},     {"UTF-32", false, true},     {CHARSET_WCHAR, true, true},
    {"ISO-8859-1", true, false},  {"UTF-7", false, false},     {"ISO-2022-CN", false, false},
    {"NO-SUCH-CHARSET", false, false},
};
constexpr size_t CHARSET_COUNT = sizeof CHARSETS / sizeof CHARSETS[0];

struct Input
{
    const Charset* m_pFrom;
    const Charset* m_pTo;
    size_t m_nRawRoom;
    std::string m_strDelimiter;
    std::string m_strText;
};

Input splitInput(const uint8_t* data, size_t size)
{
    const auto byteAt = [&](size_t i) { return i < size ? data[i] : uint8_t{0}; };
    Input input{&CHARSETS[byteAt(0) % CHARSET_COUNT], &CHARSETS[byteAt(1) % CHARSET_COUNT], byteAt(3), {}, {}};
    const std::string rest = size > 4 ? fuzzBytes(data + 4, size - 4) : std::string();
    const size_t delimiterLength = std::min<size_t>(byteAt(2) % 4, rest.size());
    input.m_strDelimiter = rest.substr(0, delimiterLength);
    input.m_strText = rest.substr(delimiterLength);
    return input;
}

/// The pieces of a plain split: every whole occurrence, left to right, empty pieces dropped.
std::vector<std::string> plainSplit(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t found = delimiter.empty() ? std::string::npos : text.find(delimiter); found != std::string::npos;
         found = text.find(delimiter, start)) {
        if (found > start)
            pieces.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}

void checkStringParser(const Input& input)
{
    // Callers hand it C strings: both end at their first NUL.
    const std::string text = input.m_strText.c_str();
    const std::string delimiter = input.m_strDelimiter.c_str();
    StringParser parser;
    KW_FUZZ_CHECK(parser.parse(text.c_str(), delimiter.c_str()) == 1);
    const std::vector<std::string> expected = plainSplit(text, delimiter);
    KW_FUZZ_CHECK(parser.getCount() == static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        KW_FUZZ_CHECK(parser.getString(static_cast<unsigned>(i)) == expected[i]);
    KW_FUZZ_CHECK(parser.getString(static_cast<unsigned>(expected.size())).empty());
    KW_FUZZ_CHECK(parser.parse(nullptr, delimiter.c_str()) == 0 && parser.getCount() == 0);
}

/// Whether every element is a Unicode character: no surrogate, nothing above U+10FFFF.
bool isUnicodeText(const std::wstring& text)
{
    return std::all_of(text.begin(), text.end(), [](wchar_t c) {
        const auto point = static_cast<uint32_t>(c);
        return point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    });
}

void checkUtf8(const std::string& text)
{
    std::wstring wide;
    const bool decoded = utf8ToWstring(text, wide) >= 0;
    // The strict check takes exactly what libc's decoder takes as Unicode
    // characters (it is laxer: it also decodes five- and six-byte forms and
    // values above U+10FFFF).
    KW_FUZZ_CHECK(isWellFormedUtf8(text) == (decoded && isUnicodeText(wide)));
    if (!decoded) {
        KW_FUZZ_CHECK(wide.empty());
        return;
    }
    std::string back;
    KW_FUZZ_CHECK(wstringToUtf8(wide, back) >= 0);
    KW_FUZZ_CHECK(back == text);
}

void checkConversion(const Input& input)
{
    const Charset& from = *input.m_pFrom;
    const Charset& to = *input.m_pTo;
    std::wstring wide;
    const int decoded = charsetToWstring(from.m_name, input.m_strText, wide);
    std::string out;
    const int converted = convertString(from.m_name, input.m_strText, to.m_name, out);
    if (converted < 0)
        KW_FUZZ_CHECK(out.empty());
    // A text that decodes to characters has room in any charset that holds
    // every character. (Some decoders, UTF-7's, let lone surrogates through.)
    if (decoded >= 0 && isUnicodeText(wide) && to.m_bHoldsEveryCharacter)
        KW_FUZZ_CHECK(converted >= 0);
    if (converted >= 0 && from.m_bCanonical && to.m_bHoldsEveryCharacter) {
        std::string back;
        KW_FUZZ_CHECK(convertString(to.m_name, out, from.m_name, back) >= 0);
        KW_FUZZ_CHECK(back == input.m_strText);
    }
    if (decoded >= 0 && from.m_bCanonical) {
        std::string back;
        KW_FUZZ_CHECK(wstringToCharset(from.m_name, wide, back) >= 0);
        KW_FUZZ_CHECK(back == input.m_strText);
    }
}

/// The raw forms with buffers of exactly the room they are told of.
void checkRawConversions(const Input& input)
{
    const std::string& text = input.m_strText;
    const size_t room = input.m_nRawRoom;
    std::unique_ptr<char[]> in(new char[std::max<size_t>(text.size(), 1)]);
    memcpy(in.get(), text.data(), text.size());
    std::unique_ptr<char[]> out(new char[std::max<size_t>(room, 1)]);
    convertCharset(input.m_pFrom->m_name, in.get(), text.size(), input.m_pTo->m_name, out.get(), room);
    utf8ToWchar(in.get(), text.size(), out.get(), room);
    wcharToUtf8(in.get(), text.size(), out.get(), room);
    wcharToCharset(input.m_pTo->m_name, in.get(), text.size(), out.get(), room);
    charsetToWchar(input.m_pFrom->m_name, in.get(), text.size(), out.get(), room);
}

template <class Number>
void checkNumberReadsBack(const std::string& text)
{
    Number value = 0;
    KW_FUZZ_CHECK(stringToValue(text, value) == 1);
    std::string printed;
    KW_FUZZ_CHECK(valueToString(value, printed) == 1);
    Number again = 0;
    KW_FUZZ_CHECK(stringToValue(printed, again) == 1);
    KW_FUZZ_CHECK(again == value);
}

/// The int rule: the leading base-10 number, saturated to the 32-bit range.
void checkInt(const std::string& text)
{
    const long long number = std::clamp<long long>(strtoll(text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
    int value = 0;
    KW_FUZZ_CHECK(stringToValue(text, value) == 1 && value == number);
    unsigned int pattern = 0;
    KW_FUZZ_CHECK(stringToValue(text, pattern) == 1 && pattern == static_cast<unsigned int>(value));
    checkNumberReadsBack<int>(text);
    checkNumberReadsBack<unsigned int>(text);
}

void checkUnsignedLong(const std::string& text)
{
    unsigned long value = 1;
    KW_FUZZ_CHECK(stringToValue(text, value) == 1);
    KW_FUZZ_CHECK(value <= 4294967295UL);
    checkNumberReadsBack<unsigned long>(text);
}

void checkDouble(const std::string& text)
{
    double value = 0;
    KW_FUZZ_CHECK(stringToValue(text, value) == 1);
    std::string printed = "untouched";
    if (valueToString(value, printed) == 0) {
        // Only texts of more than 255 bytes are refused.
        KW_FUZZ_CHECK(printed == "untouched" && std::isfinite(value) && std::fabs(value) > 1e200);
        return;
    }
    if (!std::isfinite(value))
        return;
    double again = 0;
    stringToValue(printed, again);
    // Six decimals: within half a millionth, and exact digits for whole numbers.
    KW_FUZZ_CHECK(std::fabs(again - value) <= 5e-7 + std::fabs(value) * 1e-15);
}

void checkCharAndBool(const std::string& text)
{
    char character = 'x';
    const int gotCharacter = stringToValue(text, character);
    KW_FUZZ_CHECK(gotCharacter == (text.size() == 1 ? 1 : 0));
    KW_FUZZ_CHECK(character == (text.size() == 1 ? text[0] : 'x'));
    std::string printed = "untouched";
    KW_FUZZ_CHECK(valueToString(character, printed) == (character == '\0' ? 0 : 1));
    KW_FUZZ_CHECK(printed == (character == '\0' ? std::string("untouched") : std::string(1, character)));

    bool truth = false;
    const bool isTrue = text.size() == 4 && strncasecmp(text.c_str(), "true", 4) == 0;
    const bool isFalse = text.size() == 5 && strncasecmp(text.c_str(), "false", 5) == 0;
    KW_FUZZ_CHECK(stringToValue(text, truth) == (isTrue || isFalse ? 1 : 0));
    KW_FUZZ_CHECK(truth == isTrue);
}

void checkByteArrays(const std::string& text)
{
    const int n = text.empty() ? 0 : static_cast<unsigned char>(text[0]) % 12;
    std::vector<uint8_t> bytes(static_cast<size_t>(n) + 1, 0);
    std::copy_n(text.begin(), std::min(text.size(), bytes.size() - 1), bytes.begin());
    const uint64_t wide = bytesToUInt64(bytes.data(), n);
    KW_FUZZ_CHECK(static_cast<uint32_t>(wide) == bytesToUInt32(bytes.data(), n));
    std::unique_ptr<uint8_t[]> out(new uint8_t[n > 0 ? n : 1]);
    uint64ToBytes(out.get(), static_cast<int64_t>(wide), n);
    for (int i = 0; i < n; ++i)
        KW_FUZZ_CHECK(out[i] == (i < 8 ? bytes[i] : 0));
}

void checkValueConversions(const std::string& text)
{
    checkInt(text);
    checkNumberReadsBack<long>(text);
    checkUnsignedLong(text);
    checkDouble(text);
    checkCharAndBool(text);
    checkByteArrays(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input input = splitInput(data, size);
    checkStringParser(input);
    checkUtf8(input.m_strText);
    checkConversion(input);
    checkRawConversions(input);
    checkValueConversions(input.m_strText);
    return 0;
}
