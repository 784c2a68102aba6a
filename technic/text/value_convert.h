#ifndef VALUE_CONVERT_H
#define VALUE_CONVERT_H

#include <cstdint>
#include <string>

// Conversions between texts and values (the typed values of configuration
// texts), and little-endian conversions between byte arrays and integers.
// Plain functions without state: any thread may call; nothing throws.
//
// Where the camera (long 32-bit) and a 64-bit host differ, the results are
// those of the camera on every build: int and long saturate at the 32-bit
// signed range, unsigned long takes only 32-bit values.

/// Numeric texts never fail: the leading base-10 number (no number gives 0,
/// trailing characters are ignored). @returns 1.
int stringToValue(const std::string& text, int& out);
/// As for int (saturated to the int range), kept as its 32-bit pattern, so
/// "-1" gives 4294967295. @returns 1.
int stringToValue(const std::string& text, unsigned int& out);
/// As for int: saturated to the 32-bit signed range even where long is wider. @returns 1.
int stringToValue(const std::string& text, long& out);
/// The leading decimal number (strtod), cut to a whole number within
/// 0..4294967295: a fraction is dropped, negatives and NaN give 0, larger
/// values give 4294967295. @returns 1.
int stringToValue(const std::string& text, unsigned long& out);
/// strtod. @returns 1.
int stringToValue(const std::string& text, double& out);
/// @returns 1 and the text's one byte; 0 (out untouched) for any other length.
int stringToValue(const std::string& text, char& out);
/// "true" / "false" in any letter case. @returns 1, or 0 (out untouched) for any other text.
int stringToValue(const std::string& text, bool& out);

/// "%f" (six decimals). @returns 1, or 0 (out untouched) for a text longer
/// than 255 bytes, which only doubles above about 1e248 give.
int valueToString(const double& value, std::string& out);
/// "%d". @returns 1.
int valueToString(const int& value, std::string& out);
/// "%d" of the 32-bit pattern, the inverse of its stringToValue. @returns 1.
int valueToString(const unsigned int& value, std::string& out);
/// "%ld". @returns 1.
int valueToString(const long& value, std::string& out);
/// "%lu". @returns 1.
int valueToString(const unsigned long& value, std::string& out);
/// The one character. @returns 1, or 0 (out untouched) for NUL.
int valueToString(const char& value, std::string& out);
/// "true" / "false". @returns 1.
int valueToString(const bool& value, std::string& out);

/// @returns the first min(n, 4) bytes as a little-endian number; 0 when n < 1.
uint32_t bytesToUInt32(const uint8_t* bytes, int n);
/// @returns the first min(n, 8) bytes as a little-endian number; 0 when n < 1.
uint64_t bytesToUInt64(const uint8_t* bytes, int n);
/// Writes n bytes of value, least significant first; bytes past the eighth
/// are 0. Nothing is written when n < 1.
void uint64ToBytes(uint8_t* out, int64_t value, int n);

#endif
