#ifndef GPIO_STATE_H
#define GPIO_STATE_H

#include <string>

// The GPIO driver's state files (/proc/gio/gioNN): the first byte is the
// line's level as a decimal digit. Plain functions without state.

/// @returns the level that a state file's content gives: its first byte as a
/// decimal digit, 0 for no byte or a byte that is not a digit.
int gpioLevelOf(const std::string& content);

/// Reads the first byte of the state file. @returns 1 and the level
/// (gpioLevelOf) in level; 0 (level untouched) when the file does not open.
int readGpioLevel(const std::string& path, int& level);

#endif
