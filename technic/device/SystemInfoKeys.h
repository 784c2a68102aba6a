#ifndef SYSTEM_INFO_KEYS_H
#define SYSTEM_INFO_KEYS_H

// The path of the machine-information file, and the key names of it and of
// the network and server settings files; each key constant's text is its
// own name. Constant data.

/// machineinfo.ini, as the factory leaves it on every camera.
inline constexpr const char MACHINE_INFO_PATH[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";

// machineinfo.ini. SDCardDir is named but neither read nor written.
namespace MachineInfoKey
{
inline constexpr const char DeviceType[] = "DeviceType";
inline constexpr const char ManufacturerId[] = "ManufacturerId";
inline constexpr const char ManufacturerName[] = "ManufacturerName";
inline constexpr const char ProductModel[] = "ProductModel";
inline constexpr const char ProductDescription[] = "ProductDescription";
inline constexpr const char HardwareModel[] = "HardwareModel";
inline constexpr const char HardwareCode[] = "HardwareCode";
inline constexpr const char HardwareDescription[] = "HardwareDescription";
inline constexpr const char ProgramDir[] = "ProgramDir";
inline constexpr const char LogDir[] = "LogDir";
inline constexpr const char SDCardDir[] = "SDCardDir";
inline constexpr const char MACAddress[] = "MACAddress";
inline constexpr const char BarCode[] = "BarCode";
inline constexpr const char ProductionTime[] = "ProductionTime";
} // namespace MachineInfoKey

// The network settings file, as it is read and written.
namespace NicKey
{
inline constexpr const char ProtocolVersion[] = "ProtocolVersion";
inline constexpr const char NICClass[] = "NICClass";
inline constexpr const char NICName[] = "NICName";
inline constexpr const char DeviceName[] = "DeviceName";
inline constexpr const char DHCP[] = "DHCP";
inline constexpr const char LocalIP[] = "LocalIP";
inline constexpr const char MASK[] = "MASK";
inline constexpr const char Gateway[] = "Gateway";
inline constexpr const char PreferredDNS[] = "PreferredDNS";
inline constexpr const char AlternateDNS[] = "AlternateDNS";
inline constexpr const char IPv6IP[] = "IPv6IP";
inline constexpr const char MASK_V6[] = "MASK_V6";
inline constexpr const char Gateway_V6[] = "Gateway_V6";
inline constexpr const char PreferredDNS_V6[] = "PreferredDNS_V6";
inline constexpr const char AlternateDNS_V6[] = "AlternateDNS_V6";
} // namespace NicKey

// An older naming of the network settings; nothing reads or writes these.
namespace NetworkSettingKey
{
inline constexpr const char UsingUsingProtocolVersion[] = "UsingUsingProtocolVersion";
inline constexpr const char NICClass[] = "NICClass";
inline constexpr const char NICName[] = "NICName";
inline constexpr const char DeviceName[] = "DeviceName";
inline constexpr const char LocalIP[] = "LocalIP";
inline constexpr const char MASK[] = "MASK";
inline constexpr const char DHCP[] = "DHCP";
inline constexpr const char Gateway[] = "Gateway";
inline constexpr const char PreferredDNS[] = "PreferredDNS";
inline constexpr const char AlternateDNS[] = "AlternateDNS";
inline constexpr const char IPv6IP[] = "IPv6IP";
} // namespace NetworkSettingKey

// The server settings file.
namespace ServerSettingKey
{
inline constexpr const char ProtocolVersion[] = "ProtocolVersion";
inline constexpr const char UpdatePeriod[] = "UpdatePeriod";
inline constexpr const char UpdateServerIP[] = "UpdateServerIP";
inline constexpr const char UpdateServerPort[] = "UpdateServerPort";
inline constexpr const char UpdateServerIP_V6[] = "UpdateServerIP_V6";
inline constexpr const char UpdateServerPort_V6[] = "UpdateServerPort_V6";
} // namespace ServerSettingKey

#endif
