#ifndef KEY_VALUE_UTIL_H
#define KEY_VALUE_UTIL_H

#include <functional>
#include <string>
#include <vector>

// Helpers for key=value texts: trimming, cutting comments, splitting at a
// delimiter, reading and building key=value lines, finding the value of a
// key in a larger text, and a few character transforms and predicates.
//
// Texts are byte strings; a character is one byte, taken as its unsigned
// value 0..255. No locale is involved: the character classes here are the
// ASCII ones, whatever libc's locale. Every search looks for a whole
// substring. Plain functions without state: any thread may call them on
// different strings; none fails, throws or prints.

/// @returns true iff the text is empty.
bool isEmptyString(const std::string& text);
/// @returns true iff every character is '0'..'9' (true for the empty text).
bool isAllDigits(const std::string& text);
/// @returns true iff the text holds at least one opening delimiter and,
/// from left to right, opening and closing delimiters alternate strictly,
/// beginning with an opening and ending with a closing one.
bool checkDelimiterPairs(const std::string& text, const std::string& opening, const std::string& closing);
/// Appends key, "=", value and "\n" to line.
/// @returns true; false (line unchanged) for an empty key.
bool buildKeyValueLine(std::string& line, const std::string& key, const std::string& value);

/// Cuts every "#" comment: from the "#" up to, not including, the next "\n",
/// or to the end of the text when no "\n" follows.
void stripComments(std::string& text);
/// Removes every TAB.
void removeTabs(std::string& text);
/// Removes every space (" "); TABs stay.
void removeSpaces(std::string& text);

/// @returns the text after the first occurrence of the marker, up to the
/// end; the empty text when the marker does not occur.
std::string textAfter(const std::string& text, const std::string& marker);
/// @returns a copy of the text in which each character c (passed as its
/// unsigned value 0..255) is replaced by convert(c), cut to one byte.
std::string transformChars(const std::string& text, const std::function<int(int)>& convert);
/// @returns the text with 'a'..'z' made 'A'..'Z'; every other byte unchanged.
std::string toUpperString(const std::string& text);
/// @returns the text with 'A'..'Z' made 'a'..'z'; every other byte unchanged.
std::string toLowerString(const std::string& text);

/// The text without any carriage return and without the characters of the
/// cut set at either end, into result (empty when nothing else is left).
void trimString(const std::string& text, std::string& result, const std::string& cutSet);
/// The value of the first occurrence of key anywhere in a multi-line text:
/// from the first "=" after the start of that occurrence up to the next
/// "\n", trimmed of spaces. @returns it; the empty text when the key or a
/// following "=" is missing.
std::string findKeyValue(const std::string& text, const std::string& key);
/// Splits one line at its first "=" into a key and a value, each trimmed of
/// spaces and carriage returns (TABs stay); later "=" belong to the value.
/// @returns true with both set; false (outputs untouched) for a line that
/// begins with "#" or holds no "=".
bool parseKeyValueLine(const std::string& line, std::string& key, std::string& value);
/// Appends the pieces of the text between delimiters, empty ones included
/// (a,,b at "," gives a, "" and b); nothing for the empty text; the whole
/// text as one piece for an empty delimiter. The vector is never cleared.
void splitByDelimiter(const std::string& text, std::vector<std::string>& pieces, const std::string& delimiter);

#endif
