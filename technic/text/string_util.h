#ifndef STRING_UTIL_H
#define STRING_UTIL_H

#include <cstddef>
#include <string>

// Character-set conversions through libc's iconv (IconvHandle), on raw byte
// buffers and on strings. Charset names go to iconv as they are; an unknown
// name fails.
//
// Every conversion opens its own descriptor, converts the whole input in one
// call, writes the closing shift sequence of a stateful target, and closes
// the descriptor again: no state is shared, so any thread may call. Nothing
// throws and nothing is printed.
//
// Results are iconv's: the number of irreversible conversions (0 for the
// charsets in use), or -1 when the conversion failed: an unknown charset, a
// byte sequence invalid in the source or without an equivalent in the target,
// an incomplete sequence at the end of the input, or no room for the output.
//
// wchar_t holds one UCS-4 code point in host byte order, four bytes on the
// camera (unsigned there) and on the build host (signed).

/// The framework's names for UTF-8 and for the platform's wide characters.
inline constexpr const char CHARSET_UTF8[] = "UTF8";
inline constexpr const char CHARSET_WCHAR[] = "WCHAR_T";

// Raw conversions: in and out are byte buffers, lengths in bytes. A null
// buffer or charset name fails with -1.

/// Zeroes the outLen bytes of out, then converts. @returns iconv's result or -1.
int convertCharset(const char* fromCharset, const char* in, size_t inLen, const char* toCharset, char* out,
                   size_t outLen);
/// "UTF8" -> "WCHAR_T"; out is not zeroed. @returns iconv's result or -1.
int utf8ToWchar(const char* in, size_t inLen, char* out, size_t outLen);
/// "WCHAR_T" -> "UTF8"; out is not zeroed. @returns iconv's result or -1.
int wcharToUtf8(const char* in, size_t inLen, char* out, size_t outLen);
/// "WCHAR_T" -> charset; out is not zeroed. @returns iconv's result or -1.
int wcharToCharset(const char* charset, const char* in, size_t inLen, char* out, size_t outLen);
/// charset -> "WCHAR_T"; out is not zeroed. @returns iconv's result or -1.
int charsetToWchar(const char* charset, const char* in, size_t inLen, char* out, size_t outLen);

// String conversions: out is replaced by every character the conversion
// produced (NULs included), through a buffer of the tracked allocation that
// is freed before return. Narrow results have room for four bytes a
// character, so every code point fits in UTF-8, UTF-16 or UTF-32.

/// @returns utf8ToWchar's result; on -1 out is empty.
int utf8ToWstring(const std::string& in, std::wstring& out);
/// @returns charsetToWchar's result; on -1 out keeps the characters converted
/// before the failure.
int charsetToWstring(const char* charset, const std::string& in, std::wstring& out);
/// @returns convertCharset's result; on -1 out is empty.
int convertString(const std::string& fromCharset, const std::string& in, const std::string& toCharset,
                  std::string& out);
/// @returns wcharToUtf8's result; on -1 out is empty.
int wstringToUtf8(const std::wstring& in, std::string& out);
/// @returns wcharToCharset's result; on -1 out is empty.
int wstringToCharset(const char* charset, const std::wstring& in, std::string& out);

/// @returns a new empty string.
std::string emptyString();

#endif
