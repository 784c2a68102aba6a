/*
 * Holds the factory data as getter and setter pairs over private fields, with no logic between
 * them. SystemInfoParser::readSystemInfo fills an instance from machineinfo.ini and
 * writeSystemInfo writes each getter's value back. The text accessors are reached there through
 * member pointers, so their signatures (a const std::string& return, a const std::string&
 * parameter) must stay as they are or that table stops compiling.
 */
#ifndef MACHINE_INFO_H
#define MACHINE_INFO_H

#include <cstdint>
#include <string>

// The camera's factory data as machineinfo.ini holds it: the device type and
// twelve texts. The values are opaque: nothing is validated or converted
// (the device type is read and written as a decimal number). A plain value
// without a lock; every text is empty and the device type 0 after construction.
class MachineInfo
{
public:
    // The device type goes through Property::getInt and setInt as decimal text. A stored value
    // with no leading digits reads back as 0.
    int32_t getDeviceType() const { return m_nDeviceType; }
    void setDeviceType(int32_t value) { m_nDeviceType = value; }
    const std::string& getManufacturerId() const { return m_strManufacturerId; }
    void setManufacturerId(const std::string& value) { m_strManufacturerId = value; }
    const std::string& getManufacturerName() const { return m_strManufacturerName; }
    void setManufacturerName(const std::string& value) { m_strManufacturerName = value; }
    const std::string& getProductModel() const { return m_strProductModel; }
    void setProductModel(const std::string& value) { m_strProductModel = value; }
    const std::string& getProductDescription() const { return m_strProductDescription; }
    void setProductDescription(const std::string& value) { m_strProductDescription = value; }
    const std::string& getHardwareModel() const { return m_strHardwareModel; }
    void setHardwareModel(const std::string& value) { m_strHardwareModel = value; }
    const std::string& getHardwareCode() const { return m_strHardwareCode; }
    void setHardwareCode(const std::string& value) { m_strHardwareCode = value; }
    const std::string& getProgramDir() const { return m_strProgramDir; }
    void setProgramDir(const std::string& value) { m_strProgramDir = value; }
    const std::string& getLogDir() const { return m_strLogDir; }
    void setLogDir(const std::string& value) { m_strLogDir = value; }
    const std::string& getHardwareDescription() const { return m_strHardwareDescription; }
    void setHardwareDescription(const std::string& value) { m_strHardwareDescription = value; }
    const std::string& getMACAddress() const { return m_strMACAddress; }
    void setMACAddress(const std::string& value) { m_strMACAddress = value; }
    const std::string& getBarCode() const { return m_strBarCode; }
    void setBarCode(const std::string& value) { m_strBarCode = value; }
    const std::string& getProductionTime() const { return m_strProductionTime; }
    void setProductionTime(const std::string& value) { m_strProductionTime = value; }

private:
    // A MachineInfo keeps this 0 when a read fails before the device type is set, for example when
    // the file cannot be opened.
    int32_t m_nDeviceType = 0;
    // The member order here differs from the order in the file, which TEXT_FIELDS in
    // SystemInfoParser.cpp fixes, so reordering these members changes nothing on disk.
    std::string m_strManufacturerId;
    std::string m_strManufacturerName;
    std::string m_strProductModel;
    std::string m_strProductDescription;
    std::string m_strHardwareModel;
    std::string m_strHardwareCode;
    std::string m_strProgramDir;
    std::string m_strLogDir;
    std::string m_strHardwareDescription;
    std::string m_strMACAddress;
    std::string m_strBarCode;
    std::string m_strProductionTime;
};

#endif
