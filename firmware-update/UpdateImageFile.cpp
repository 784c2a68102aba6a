#include "UpdateImageFile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "NumberText.h"

namespace
{
constexpr int VERSION_BYTES = 3;
} // namespace

int UpdateImageFile::open(const std::string& path)
{
    // A folder, a FIFO or a device is no image: it fails as a missing file does.
    return m_file.open(path.c_str(), File::READ, File::Accept::REGULAR_ONLY);
}

int UpdateImageFile::readVersion(const std::string& position, FirmwareVersion& out)
{
    unsigned char bytes[VERSION_BYTES] = {};
    if (readAt(position, bytes, VERSION_BYTES) != 1)
        return 0;
    out.m_nMajor = bytes[2];
    out.m_nMinor = bytes[1];
    out.m_nPatch = bytes[0];
    return 1;
}

int UpdateImageFile::readVersion(const std::string& position, std::string& out)
{
    FirmwareVersion version;
    if (readVersion(position, version) != 1)
        return 0;
    out = version.text();
    return 1;
}

int UpdateImageFile::readHardwareInfo(const std::string& position, std::string& out, int length)
{
    if (length <= 0)
        return 1;
    // The length comes from the configuration: it must lie within the image
    // before anything is allocated for it.
    const int64_t offset = readLong32(position.c_str(), 16);
    const int64_t size = m_file.getSize();
    if (offset < 0 || size < 0 || offset + length > size)
        return 0;
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    if (readAt(position, bytes.data(), length) != 1)
        return 0;
    std::string text;
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
        char digits[3] = {};
        snprintf(digits, sizeof digits, "%02x", *byte);
        text += digits;
    }
    out += text;
    return 1;
}

int UpdateImageFile::close()
{
    if (m_file.getHandle() == nullptr)
        return 0;
    return m_file.close();
}

int UpdateImageFile::readAt(const std::string& position, unsigned char* buffer, int count)
{
    const int32_t offset = readLong32(position.c_str(), 16);
    // File::seek moves a target past the end to the end; the read then comes up short.
    if (m_file.seek(offset, SEEK_SET) != 1)
        return 0;
    return m_file.read(buffer, count) == count ? 1 : 0;
}
