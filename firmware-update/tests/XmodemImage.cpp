/*
 * Builds, saves, pads and reloads the deterministic firmware images that the XMODEM transfer tests
 * send and then compare byte for byte.
 */
#include "XmodemImage.h"

#include <cstdint>

#include "TestFiles.h"
#include "XmodemSender.h"

std::vector<unsigned char> makeXmodemImage(size_t size)
{
    std::vector<unsigned char> image(size);
    // A 32-bit linear congruential generator with a fixed seed, so every run yields the same
    // image. Each byte takes bits 23 to 30 of the state, because the low bits of such a generator
    // repeat with short periods.
    uint32_t state = 0x2545F491U;
    for (unsigned char& byte : image) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<unsigned char>(state >> 23);
    }
    return image;
}

std::string writeXmodemImage(const std::string& path, const std::vector<unsigned char>& image)
{
    writeBytes(path, std::string(image.begin(), image.end()));
    return path;
}

std::vector<unsigned char> padXmodemImage(std::vector<unsigned char> image)
{
    const size_t blockSize = XmodemSender::BLOCK_DATA_SIZE;
    // Rounds up to a multiple of the block size. With 1024-byte blocks, 1025 bytes becomes 2048
    // and 1024 stays 1024, while an empty image stays empty.
    image.resize((image.size() + blockSize - 1) / blockSize * blockSize, 0x00);
    return image;
}

std::vector<unsigned char> readXmodemImage(const std::string& path)
{
    const std::string bytes = readBytes(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}
