#ifndef MACHINE_INFO_TEXT_H
#define MACHINE_INFO_TEXT_H

#include <string>

// The hardware code as the programs that do not parse the machine
// information (Feravon, Corvane) take it: by searching the text of
// machineinfo.ini for "HardwareCode=". Plain functions without state; any
// thread may call them. Nothing prints or throws.

/// The longest hardware code taken.
constexpr size_t HARDWARE_CODE_LENGTH = 6;

/// The characters after the first "HardwareCode=" of the text, at most six,
/// up to the line's end (CR or LF) or the text's end.
/// @returns 1 and the code; 0 (code untouched) when the text has no
/// "HardwareCode=" or the code is empty.
int findHardwareCode(const std::string& machineInfoText, std::string& code);

/// Reads the file, up to its first NUL byte, and searches it as findHardwareCode.
/// @returns 1 and the code; 0 (code untouched) when the file cannot be read or holds no code.
int readHardwareCode(const std::string& path, std::string& code);

#endif
