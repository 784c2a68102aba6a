#ifndef NUMBER_TEXT_H
#define NUMBER_TEXT_H

#include <cstdint>

// Numbers read from command-line and configuration texts as the camera's
// strtol reads them: leading blanks and a sign accepted, reading stops at the
// first other character, no number gives 0. The camera's long has 32 bits,
// so a value beyond that range saturates at its limit; on a 64-bit host the
// same text must not wrap to another int (4294967297 is not 1).

/// @returns the number in the base (10, or 16 with an optional "0x"),
/// clamped to the int32 range; 0 for a null text.
int32_t readLong32(const char* text, int base);

#endif
