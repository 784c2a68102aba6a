/*
 * Turns each item of the update configuration into either a prepared image entry or a skipped
 * record that carries its reason. load reads the configuration, copies its serial parameters and
 * hands every item to prepare, whose null result means success. prepare checks the mask, opens the
 * image, and reads its version and hardware information before it fills the entry, so a step that
 * fails leaves the entry unused.
 */
#include "UpdateLoader.h"

#include <cctype>

#include "UpdateImageFile.h"

namespace
{
// An empty text passes, "0aF" passes, and "0x1" fails on the x.
bool isHexText(const std::string& text)
{
    for (const char c : text)
        if (isxdigit(static_cast<unsigned char>(c)) == 0)
            return false;
    return true;
}
} // namespace

int UpdateLoader::load(const std::string& configPath)
{
    UpdateConfig config;
    if (readUpdateConfig(configPath, config) != 1)
        return 0;
    m_param = config.m_param;
    // Items keep configuration order, and a second load appends to the lists of the first.
    for (const UpdateFileItem& item : config.m_items) {
        UpdateFileInfo entry;
        const char* reason = prepare(item, entry);
        if (reason == nullptr) {
            m_files.push_back(entry);
            continue;
        }
        m_skipped.push_back({item.getArmType(), item.getArmName(), m_strImageDir + item.getFileName(), reason});
    }
    return 1;
}

const char* UpdateLoader::prepare(const UpdateFileItem& item, UpdateFileInfo& entry) const
{
    // A mask that is not hexadecimal would mask every digit to 00 and so
    // switch the hardware check off.
    if (!isHexText(item.getHardwareInfoMask()))
        return "hardwareInfoMask is not hexadecimal";
    const std::string imagePath = m_strImageDir + item.getFileName();
    UpdateImageFile image;
    if (image.open(imagePath) != 1)
        return "can not open the image";
    FirmwareVersion version;
    if (image.readVersion(item.getVersionPosition(), version) != 1)
        return "can not read the version";
    std::string hardwareInfo;
    if (image.readHardwareInfo(item.getHardwareInfoPosition(), hardwareInfo, item.getHardwareInfoLength()) != 1)
        return "can not read the hardware information";
    image.close();

    entry.setArmType(item.getArmType());
    entry.setArmName(item.getArmName());
    entry.setFirmwareVersion(version);
    entry.setImagePath(imagePath);
    entry.setHardwareInfo(hardwareInfo);
    entry.setHardwareInfoMask(item.getHardwareInfoMask());
    entry.setForceUpdate(item.getForceUpdate());
    entry.setHigherVersion(item.getHigherVersion());
    return nullptr;
}
