#include "IntegrityFiles.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "system/DiskManager.h"

bool isBackupName(const std::string& name)
{
    return name.find(BACKUP_SUFFIX) != std::string::npos;
}

bool isProtectedName(const std::string& name)
{
    return name != DEVICE_STATE_NAME && name != PLATFORM_CONFIG_NAME && !isBackupName(name);
}

std::string configPath(const std::string& name)
{
    return std::string(CONFIG_DIR) + "/" + name;
}

std::string baseNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string backupPathOf(const std::string& path)
{
    return configPath(baseNameOf(path) + BACKUP_SUFFIX);
}

bool backupNameFits(const std::string& path)
{
    // The folder's own limit, as its file system reports it (254 bytes on
    // JFFS2), but never above 255 bytes: vfat reports 1530 (255 characters
    // of up to six bytes) and takes fewer bytes than that.
    const long nameMax = pathconf(CONFIG_DIR, _PC_NAME_MAX);
    const size_t limit = nameMax > 0 ? std::min(static_cast<size_t>(nameMax), size_t{NAME_MAX}) : NAME_MAX;
    return baseNameOf(path).size() + std::strlen(BACKUP_SUFFIX) <= limit;
}

bool isRestorablePath(const std::string& path)
{
    if (path == DATABASE_FILE)
        return true;
    const std::string name = baseNameOf(path);
    // A hidden name also rules out "." and "..".
    return !name.empty() && name[0] != '.' && isProtectedName(name) && path == configPath(name);
}

int listConfigNames(std::vector<std::string>& names)
{
    return DiskManager::getFileList(CONFIG_DIR, names, "*");
}

int listProtectedConfigFiles(std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    if (listConfigNames(names) == 0)
        return 0;
    for (const std::string& name : names)
        if (isProtectedName(name))
            paths.push_back(configPath(name));
    return 1;
}
