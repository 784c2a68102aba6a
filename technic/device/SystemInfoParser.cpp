/*
 * Reads and writes machineinfo.ini as a whole, into and out of a MachineInfo. Each call holds the
 * class-wide s_machineInfoMutex for its whole run and builds a fresh Property on the tracking
 * allocator; the SafePointer frees it at return, so no parsed state survives between calls. Both
 * directions walk the same TEXT_FIELDS table after DeviceType, and that table fixes the key order
 * in the written file.
 */
#include "device/SystemInfoParser.h"

#include "core/KwMutexGuard.h"
#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "core/SafePointer.h"
#include "device/MachineInfo.h"
#include "device/Property.h"
#include "device/SystemInfoKeys.h"

KwMutex SystemInfoParser::s_machineInfoMutex;

namespace
{
constexpr const char SOURCE[] = "SystemInfoParser";

// The lines of this copy's lock and allocation call sites.
struct MachineInfoLines
{
    int m_nReadLock;
    int m_nReadAllocation;
    int m_nWriteLock;
    int m_nWriteAllocation;
};

// Evaluated at compile time. The variant flag picks which of the two fixed sets the lock guards
// and allocations below report with SOURCE.
constexpr MachineInfoLines machineInfoLines()
{
    if (KwVariant::siltaneSystemInfoParser)
        return {18, 20, 94, 96};
    return {14, 16, 90, 92};
}
constexpr MachineInfoLines LINES = machineInfoLines();

// The text fields in the order in which they are read and written, after DeviceType.
struct TextField
{
    const char* m_pKey;
    const std::string& (MachineInfo::*m_get)() const;
    void (MachineInfo::*m_set)(const std::string&);
};

constexpr TextField TEXT_FIELDS[] = {
    {MachineInfoKey::ManufacturerId, &MachineInfo::getManufacturerId, &MachineInfo::setManufacturerId},
    {MachineInfoKey::ManufacturerName, &MachineInfo::getManufacturerName, &MachineInfo::setManufacturerName},
    {MachineInfoKey::ProductModel, &MachineInfo::getProductModel, &MachineInfo::setProductModel},
    {MachineInfoKey::ProductDescription, &MachineInfo::getProductDescription, &MachineInfo::setProductDescription},
    {MachineInfoKey::HardwareModel, &MachineInfo::getHardwareModel, &MachineInfo::setHardwareModel},
    {MachineInfoKey::HardwareCode, &MachineInfo::getHardwareCode, &MachineInfo::setHardwareCode},
    {MachineInfoKey::HardwareDescription, &MachineInfo::getHardwareDescription,
     &MachineInfo::setHardwareDescription},
    {MachineInfoKey::ProgramDir, &MachineInfo::getProgramDir, &MachineInfo::setProgramDir},
    {MachineInfoKey::LogDir, &MachineInfo::getLogDir, &MachineInfo::setLogDir},
    {MachineInfoKey::MACAddress, &MachineInfo::getMACAddress, &MachineInfo::setMACAddress},
    {MachineInfoKey::BarCode, &MachineInfo::getBarCode, &MachineInfo::setBarCode},
    {MachineInfoKey::ProductionTime, &MachineInfo::getProductionTime, &MachineInfo::setProductionTime},
};
} // namespace

bool SystemInfoParser::readSystemInfo(const std::string& path, MachineInfo& info)
{
    KwMutexGuard guard(s_machineInfoMutex, SOURCE, LINES.m_nReadLock);
    SafePointer<IProperty> property(new (SOURCE, LINES.m_nReadAllocation) Property(path));
    // A missing or unopenable file fails before any field of info changes.
    if (!property->load())
        return false;
    int deviceType = 0;
    // Fields are set in table order and the first missing key returns false. A failed read can
    // therefore leave info with new values in its earlier fields and old ones in the rest.
    if (!property->getInt(MachineInfoKey::DeviceType, deviceType))
        return false;
    info.setDeviceType(deviceType);
    for (const TextField& field : TEXT_FIELDS) {
        std::string value;
        if (!property->getString(field.m_pKey, value))
            return false;
        (info.*field.m_set)(value);
    }
    return true;
}

bool SystemInfoParser::writeSystemInfo(const std::string& path, const MachineInfo& info)
{
    KwMutexGuard guard(s_machineInfoMutex, SOURCE, LINES.m_nWriteLock);
    // This Property starts empty and load is never called. save therefore writes exactly
    // DeviceType and the twelve text keys, and any other keys in the old file are dropped.
    SafePointer<IProperty> property(new (SOURCE, LINES.m_nWriteAllocation) Property(path));
    property->setInt(MachineInfoKey::DeviceType, info.getDeviceType());
    for (const TextField& field : TEXT_FIELDS)
        property->setString(field.m_pKey, (info.*field.m_get)());
    return property->save();
}
