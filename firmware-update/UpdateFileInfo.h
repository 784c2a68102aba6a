#ifndef UPDATE_FILE_INFO_H
#define UPDATE_FILE_INFO_H

#include <string>

#include "FirmwareVersion.h"

// One prepared image of the update list: the controller it is for, the
// image's path, and the version and hardware information read from it (the
// hardware text as hexadecimal digits of its bytes from the last to the
// first). A plain value, copied freely; no lock.
class UpdateFileInfo
{
public:
    int getArmType() const { return m_nArmType; }
    void setArmType(int armType) { m_nArmType = armType; }
    const std::string& getArmName() const { return m_strArmName; }
    void setArmName(const std::string& name) { m_strArmName = name; }
    /// The version text as the notes show it ("%d%d%d").
    std::string getVersion() const { return m_version.text(); }
    const FirmwareVersion& getFirmwareVersion() const { return m_version; }
    void setFirmwareVersion(const FirmwareVersion& version) { m_version = version; }
    const std::string& getImagePath() const { return m_strImagePath; }
    void setImagePath(const std::string& path) { m_strImagePath = path; }
    const std::string& getHardwareInfo() const { return m_strHardwareInfo; }
    void setHardwareInfo(const std::string& info) { m_strHardwareInfo = info; }
    const std::string& getHardwareInfoMask() const { return m_strHardwareInfoMask; }
    void setHardwareInfoMask(const std::string& mask) { m_strHardwareInfoMask = mask; }
    bool getForceUpdate() const { return m_bForceUpdate; }
    void setForceUpdate(bool force) { m_bForceUpdate = force; }
    bool getHigherVersion() const { return m_bHigherVersion; }
    void setHigherVersion(bool higher) { m_bHigherVersion = higher; }

private:
    int m_nArmType = 0;
    std::string m_strArmName;
    FirmwareVersion m_version;
    std::string m_strImagePath;
    std::string m_strHardwareInfo;
    std::string m_strHardwareInfoMask;
    bool m_bForceUpdate = false;
    bool m_bHigherVersion = false;
};

#endif
