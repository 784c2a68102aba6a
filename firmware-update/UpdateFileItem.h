#ifndef UPDATE_FILE_ITEM_H
#define UPDATE_FILE_ITEM_H

#include <string>

// One item of the update configuration's "UpdateFileList", as read: which
// controller an image is for, where its version and hardware information
// lie (hexadecimal offsets, as texts), the mask of the hardware check and
// the update policy. A plain value, copied freely; no lock.
class UpdateFileItem
{
public:
    int getArmType() const { return m_nArmType; }
    void setArmType(int armType) { m_nArmType = armType; }
    const std::string& getArmName() const { return m_strArmName; }
    void setArmName(const std::string& name) { m_strArmName = name; }
    const std::string& getVersionPosition() const { return m_strVersionPosition; }
    void setVersionPosition(const std::string& position) { m_strVersionPosition = position; }
    const std::string& getHardwareInfoPosition() const { return m_strHardwareInfoPosition; }
    void setHardwareInfoPosition(const std::string& position) { m_strHardwareInfoPosition = position; }
    const std::string& getHardwareInfoMask() const { return m_strHardwareInfoMask; }
    void setHardwareInfoMask(const std::string& mask) { m_strHardwareInfoMask = mask; }
    int getHardwareInfoLength() const { return m_nHardwareInfoLength; }
    void setHardwareInfoLength(int length) { m_nHardwareInfoLength = length; }
    const std::string& getFileName() const { return m_strFileName; }
    void setFileName(const std::string& name) { m_strFileName = name; }
    bool getForceUpdate() const { return m_bForceUpdate; }
    void setForceUpdate(bool force) { m_bForceUpdate = force; }
    bool getHigherVersion() const { return m_bHigherVersion; }
    void setHigherVersion(bool higher) { m_bHigherVersion = higher; }

private:
    int m_nArmType = 0;
    std::string m_strArmName;
    std::string m_strVersionPosition;
    std::string m_strHardwareInfoPosition;
    std::string m_strHardwareInfoMask;
    int m_nHardwareInfoLength = 0;
    std::string m_strFileName;
    bool m_bForceUpdate = false;
    bool m_bHigherVersion = false;
};

#endif
