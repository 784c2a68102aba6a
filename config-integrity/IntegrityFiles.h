#ifndef INTEGRITY_FILES_H
#define INTEGRITY_FILES_H

#include <string>
#include <vector>

// The files the integrity tool protects and keeps: the configuration
// directory's files, the server's database file, the digest record file and
// the ".bak" backups beside the configuration files. Plain functions without
// state; only listProtectedConfigFiles and listConfigNames touch the disk.

inline constexpr const char RECORD_FILE[] = "/mnt/mtd/log/CheckMD5Info.xml";
inline constexpr const char CONFIG_DIR[] = "/mnt/mtd/code/config_file";
inline constexpr const char DATABASE_FILE[] = "/mnt/mtd/log/qov_ipcamera.db";
inline constexpr const char RECORD_NODE_NAME[] = "MD5Info";
inline constexpr const char PATH_KEY[] = "path";
inline constexpr const char MD5_KEY[] = "MD5";
inline constexpr const char BACKUP_SUFFIX[] = ".bak";
// Files of the directory that change in normal running and are not protected.
inline constexpr const char DEVICE_STATE_NAME[] = "DeviceState.ini";
inline constexpr const char PLATFORM_CONFIG_NAME[] = "PlatSystemConfigFile.ini";

/// @returns true for a backup's name: it contains ".bak" anywhere.
bool isBackupName(const std::string& name);
/// @returns true for a listed name that is protected: neither of the two
/// unprotected names (whole, exactly) nor a backup's name.
bool isProtectedName(const std::string& name);
/// @returns the configuration directory, "/" and the name.
std::string configPath(const std::string& name);
/// @returns the part after the last '/', the whole path when it has none.
std::string baseNameOf(const std::string& path);
/// @returns the backup of a file: the configuration directory, "/", its base name and ".bak".
std::string backupPathOf(const std::string& path);
/// @returns true when the backup's name (the base name and ".bak") is no
/// longer than the configuration directory's file system takes a name: the
/// limit it reports, at most 255 bytes.
bool backupNameFits(const std::string& path);
/// @returns true for a path a record may restore: the configuration
/// directory, "/" and a protected name that is no hidden name, or the
/// database file. Anything else in a record file is not trusted.
bool isRestorablePath(const std::string& path);

/// Appends the names of the configuration directory's files, in the order
/// the directory gives them (no folders, no names beginning with '.').
/// @returns 1, or 0 when the directory cannot be read.
int listConfigNames(std::vector<std::string>& names);
/// Appends the paths of the protected configuration files, in listing order.
/// @returns 1, or 0 when the directory cannot be read.
int listProtectedConfigFiles(std::vector<std::string>& paths);

#endif
