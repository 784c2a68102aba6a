// Fuzz target of the update configuration and the image information: the
// configuration read as Pelorin reads it, and each of its items prepared from
// an image file.
//
// Input: the configuration file's bytes, a NUL byte, then the bytes of the
// one image in the image folder, "fw.bin". Configurations that name a path
// with ".." are passed over: the loader opens whatever path an item names,
// and the target must not wander off the scratch folder.
//
// Findings: a crash or a read past a buffer; the loader and readUpdateConfig
// disagreeing on whether the configuration reads; an item that is not
// prepared exactly as the image's bytes say (version bytes b0 b1 b2 at the
// version position give the version (b2, b1, b0); the hardware information
// is its bytes from the last to the first as lower-case hex), or skipped
// although its mask is hexadecimal and its bytes lie within the image, or
// prepared although they do not.

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "TestFiles.h"
#include "UpdateConfig.h"
#include "UpdateLoader.h"

namespace
{
constexpr size_t VERSION_BYTES = 3;

/// The offset that a position text names: strtol in base 16, clamped to 32 bits as on the camera.
long long positionOf(const std::string& text)
{
    const long long value = strtoll(text.c_str(), nullptr, 16);
    return std::max<long long>(std::min<long long>(value, std::numeric_limits<int32_t>::max()),
                               std::numeric_limits<int32_t>::min());
}

bool isHexText(const std::string& text)
{
    for (const char c : text)
        if (isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    return true;
}

bool isRegularFile(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

/// Whether count bytes at the position lie within the image.
bool within(const std::string& image, long long offset, long long count)
{
    return offset >= 0 && offset + count <= static_cast<long long>(image.size());
}

/// The entry the item must give, as far as the image decides it.
/// @returns false when the item must be skipped.
bool expectedEntry(const UpdateFileItem& item, const std::string& imagePath, UpdateFileInfo& entry)
{
    if (!isHexText(item.getHardwareInfoMask()) || !isRegularFile(imagePath))
        return false;
    const std::string image = readBytes(imagePath);
    const long long versionAt = positionOf(item.getVersionPosition());
    if (!within(image, versionAt, VERSION_BYTES))
        return false;
    FirmwareVersion version;
    version.m_nMajor = static_cast<uint8_t>(image[versionAt + 2]);
    version.m_nMinor = static_cast<uint8_t>(image[versionAt + 1]);
    version.m_nPatch = static_cast<uint8_t>(image[versionAt]);
    std::string hardwareInfo;
    const long long length = item.getHardwareInfoLength();
    if (length > 0) {
        const long long infoAt = positionOf(item.getHardwareInfoPosition());
        if (!within(image, infoAt, length))
            return false;
        for (long long i = length - 1; i >= 0; --i) {
            char digits[3] = {};
            snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(image[infoAt + i]));
            hardwareInfo += digits;
        }
    }
    entry.setArmType(item.getArmType());
    entry.setArmName(item.getArmName());
    entry.setFirmwareVersion(version);
    entry.setImagePath(imagePath);
    entry.setHardwareInfo(hardwareInfo);
    entry.setHardwareInfoMask(item.getHardwareInfoMask());
    entry.setForceUpdate(item.getForceUpdate());
    entry.setHigherVersion(item.getHigherVersion());
    return true;
}

bool sameEntry(const UpdateFileInfo& a, const UpdateFileInfo& b)
{
    return a.getArmType() == b.getArmType() && a.getArmName() == b.getArmName() &&
           a.getFirmwareVersion() == b.getFirmwareVersion() && a.getImagePath() == b.getImagePath() &&
           a.getHardwareInfo() == b.getHardwareInfo() && a.getHardwareInfoMask() == b.getHardwareInfoMask() &&
           a.getForceUpdate() == b.getForceUpdate() && a.getHigherVersion() == b.getHigherVersion();
}

void checkLoader(const std::string& configPath, const std::string& imageDir)
{
    UpdateConfig config;
    const int read = readUpdateConfig(configPath, config);
    UpdateLoader loader(imageDir);
    KW_FUZZ_CHECK(loader.load(configPath) == read);
    if (read != 1) {
        KW_FUZZ_CHECK(loader.getFiles().empty() && loader.getSkipped().empty());
        return;
    }
    KW_FUZZ_CHECK(!config.m_items.empty());
    size_t prepared = 0;
    size_t skipped = 0;
    for (const UpdateFileItem& item : config.m_items) {
        const std::string imagePath = imageDir + item.getFileName();
        UpdateFileInfo expected;
        if (expectedEntry(item, imagePath, expected)) {
            KW_FUZZ_CHECK(prepared < loader.getFiles().size());
            KW_FUZZ_CHECK(sameEntry(loader.getFiles()[prepared++], expected));
        } else {
            KW_FUZZ_CHECK(skipped < loader.getSkipped().size());
            const SkippedImage& skip = loader.getSkipped()[skipped++];
            KW_FUZZ_CHECK(skip.m_nArmType == item.getArmType() && skip.m_strImagePath == imagePath);
        }
    }
    KW_FUZZ_CHECK(prepared == loader.getFiles().size() && skipped == loader.getSkipped().size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScopedTempDir& scratch = fuzzScratch();
    KW_FUZZ_CHECK(!scratch.path().empty());
    const std::string input = fuzzBytes(data, size);
    const size_t split = input.find('\0');
    const std::string config = input.substr(0, split);
    if (config.find("..") != std::string::npos)
        return 0;
    const std::string image = split == std::string::npos ? std::string() : input.substr(split + 1);

    const std::string imageDir = scratch.file("images/");
    mkdir(imageDir.c_str(), 0755);
    writeBytes(imageDir + "fw.bin", image);
    const std::string configPath = scratch.file("MCUUpdateConfig.xml");
    writeBytes(configPath, config);
    checkLoader(configPath, imageDir);
    return 0;
}
