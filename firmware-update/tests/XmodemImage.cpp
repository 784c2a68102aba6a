#include "XmodemImage.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "XmodemSender.h"

std::vector<unsigned char> makeXmodemImage(size_t size)
{
    std::vector<unsigned char> image(size);
    uint32_t state = 0x2545F491U;
    for (unsigned char& byte : image) {
        state = state * 1103515245U + 12345U;
        byte = static_cast<unsigned char>(state >> 23);
    }
    return image;
}

std::string writeXmodemImage(const std::string& path, const std::vector<unsigned char>& image)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
}

std::vector<unsigned char> padXmodemImage(std::vector<unsigned char> image)
{
    const size_t blockSize = XmodemSender::BLOCK_DATA_SIZE;
    image.resize((image.size() + blockSize - 1) / blockSize * blockSize, 0x00);
    return image;
}

std::vector<unsigned char> readXmodemImage(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
