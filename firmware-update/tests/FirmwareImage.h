#ifndef FIRMWARE_IMAGE_H
#define FIRMWARE_IMAGE_H

#include <cstdint>
#include <vector>

#include "XmodemImage.h"

// A firmware image for the update tests: the transfer tests' byte sequence
// (every byte value occurs) with the version bytes and the hardware
// information bytes put at their offsets.
inline std::vector<unsigned char> firmwareImage(size_t size, size_t versionOffset,
                                                const std::vector<unsigned char>& versionBytes, size_t hardwareOffset,
                                                const std::vector<unsigned char>& hardwareBytes)
{
    std::vector<unsigned char> image = makeXmodemImage(size);
    for (size_t i = 0; i < versionBytes.size() && versionOffset + i < size; ++i)
        image[versionOffset + i] = versionBytes[i];
    for (size_t i = 0; i < hardwareBytes.size() && hardwareOffset + i < size; ++i)
        image[hardwareOffset + i] = hardwareBytes[i];
    return image;
}

#endif
