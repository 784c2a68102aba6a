#ifndef XMODEM_IMAGE_H
#define XMODEM_IMAGE_H

#include <cstddef>
#include <string>
#include <vector>

// Firmware images for the transfer tests: every byte value occurs, the
// protocol's own control bytes included.

/// @returns size bytes of a fixed pseudo-random sequence.
std::vector<unsigned char> makeXmodemImage(size_t size);
/// Writes the image to path. @returns path.
std::string writeXmodemImage(const std::string& path, const std::vector<unsigned char>& image);
/// @returns the image followed by 0x00 up to a whole number of 1024-byte blocks.
std::vector<unsigned char> padXmodemImage(std::vector<unsigned char> image);
/// @returns the whole content of a file (empty when it cannot be read).
std::vector<unsigned char> readXmodemImage(const std::string& path);

#endif
