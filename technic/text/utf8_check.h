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

#endif
