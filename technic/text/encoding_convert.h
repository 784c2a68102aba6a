#ifndef ENCODING_CONVERT_H
#define ENCODING_CONVERT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/EncodingCode.h"

// Corvane's conversions between GB2312, UTF-8 and UTF-16 texts, named by
// the configuration encoding codes (text/EncodingCode.h), and from a text in
// another charset that iconv knows by name (GBK, GB18030), through libc's
// iconv (IconvHandle): each conversion opens its own descriptor, so any
// thread may call. A conversion never fails outright: it yields the part
// of the input converted before the first sequence that is invalid in the
// source or missing in the target, and its result says whether that was the
// whole input. Nothing is printed but "cd -1" for a charset iconv does not
// know.

/// What checkUtf8 finds.
constexpr int UTF8_MALFORMED = 0;
constexpr int UTF8_MULTIBYTE = 1;
constexpr int UTF8_ASCII_ONLY = 2;

/// Scans the text up to its first NUL byte for UTF-8 as utf8_check.h
/// defines it (RFC 3629: no overlong forms, no surrogates, nothing above
/// U+10FFFF, no five- or six-byte forms).
/// @returns UTF8_ASCII_ONLY when every byte is below 0x80, UTF8_MULTIBYTE
/// when there is at least one multi-byte sequence and nothing malformed,
/// UTF8_MALFORMED for anything else (a stray continuation byte, a sequence
/// cut short, a form RFC 3629 excludes).
int checkUtf8(const std::string& text);

/// @returns "utf-8" for ENCODING_UTF8, "utf-16" for ENCODING_UTF16, "gb2312" for any other code.
std::string getCharsetName(uint32_t code);

/// The code a round trip converts to: ENCODING_UTF8 for ENCODING_GB2312,
/// ENCODING_GB2312 for every other.
uint32_t otherEncoding(uint32_t code);

/// Converts from the charset of code from to that of code to.
/// @returns 1 when the whole input converted; 0 when the conversion stopped
/// early (out then holds the converted part).
int convertEncoding(const std::string& in, std::string& out, uint32_t from, uint32_t to);

/// Converts from the charset that iconv knows by the name from ("gbk",
/// say) to that of code to. @returns as convertEncoding.
int convertFromCharset(const std::string& in, std::string& out, const std::string& from, uint32_t to);

/// @returns the length in bytes of the value after conversion to
/// otherEncoding(code) and back: the whole length when every character
/// survives, else that of the part before the first that does not.
size_t roundTripEncoding(const std::string& value, uint32_t code);

/// GB2312 text becomes UTF-8; text that checkUtf8 finds to be ASCII or UTF-8
/// is copied. @returns as convertEncoding (1 for a copy).
int toUtf8(const std::string& in, std::string& out);
/// UTF-8 text with multi-byte sequences becomes GB2312; any other text is
/// copied. @returns as convertEncoding (1 for a copy).
int toGb2312(const std::string& in, std::string& out);

#endif
