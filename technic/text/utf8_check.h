#ifndef UTF8_CHECK_H
#define UTF8_CHECK_H

#include <cstddef>
#include <string>

// The one test of whether bytes are UTF-8, as RFC 3629 defines it: every
// character in its shortest form, no UTF-16 surrogate (U+D800 to U+DFFF),
// nothing above U+10FFFF, so no five- or six-byte forms. Strict readers
// (iconv(1), XML parsers) refuse anything else, while libc's iconv takes
// some of it; every decision of the framework and its programs on whether a
// text is UTF-8 is made here. Plain functions without state.

/// @returns the length (1 to 4) of the well-formed sequence that begins at
/// bytes, of which available bytes may be read; 0 when none begins there
/// (or available is 0).
size_t utf8SequenceLength(const char* bytes, size_t available);

/// @returns true when the whole text (NUL bytes included) is well-formed UTF-8.
bool isWellFormedUtf8(const std::string& text);

/// @returns true when each of the length bytes is below 0x80: ASCII, which
/// reads the same in UTF-8 and in every charset a file's label may name.
bool isAscii(const char* bytes, size_t length);

/// UTF-8's byte-order mark, U+FEFF, which makes a text UTF-8 to the readers
/// that detect its charset (the XML library's detecting parse among them).
constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";
constexpr size_t UTF8_BOM_LENGTH = sizeof UTF8_BOM - 1;

/// @returns true when the NUL-terminated text begins with UTF8_BOM; false for null.
bool startsWithUtf8Bom(const char* text);

#endif
