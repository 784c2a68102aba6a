/*
 * Wraps POSIX file, directory and file-system calls in static methods that report 1 or 0. Every
 * directory walk goes through forEachEntry, which opens the directory, skips names beginning with
 * '.' and hands each entry to a lambda that stops the loop by returning false. The recursive walks
 * build each child path with childPath, refuse names that make it too long, and ask isDirectory
 * whether to descend. Moves are not done in this process: they go as a quoted shell line to the
 * command service.
 */
#include "system/DiskManager.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "core/PrintSwitch.h"
#include "io/DirHandle.h"
#include "io/File.h"
#include "system/ShellWord.h"
#include "system/SystemControl.h"
#include "text/StringParser.h"

namespace
{
// Used by moveFile: how long the command service may take to answer one move.
constexpr int COMMAND_TIMEOUT_SEC = 30;

void printOpenDirError(const char* path)
{
    if (kwShouldPrint())
        printf("open dir(%s) error\n", path);
}

bool isHidden(const dirent* entry)
{
    return entry->d_name[0] == '.';
}

// Entries of unknown type (some file systems give no type) are looked up;
// a link is not a directory, so no walk follows one out of the tree.
bool isDirectory(const std::string& dir, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_DIR;
    struct stat info;
    const std::string path = dir + "/" + entry->d_name;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// @returns false when the child path would not fit the system's path buffer.
bool childPath(const std::string& dir, const char* name, std::string& out)
{
    out = dir + "/" + name;
    // The limit is inclusive: a child path of exactly 255 bytes is accepted, one of 256 is
    // refused.
    return out.size() <= DiskManager::MAX_CHILD_PATH;
}

// Calls visit(entry) for every entry not starting with '.', until it returns false.
// @returns false when the directory cannot be opened.
bool forEachEntry(const std::string& dir, const std::function<bool(const dirent*)>& visit)
{
    // A failed opendir gives an empty handle, so the caller learns of it from the false result and
    // not from an empty walk.
    DirHandle handle(opendir(dir.c_str()));
    if (!handle)
        return false;
    while (const dirent* entry = readdir(handle.get())) {
        if (!isHidden(entry) && !visit(entry))
            break;
    }
    return true;
}
} // namespace

int DiskManager::copyFile(const char*, const char*)
{
    return 1;
}

int DiskManager::createFile(const char* path)
{
    File file;
    if (!file.open(path, File::WRITE | File::CREATE))
        return 0;
    file.close();
    return 1;
}

int DiskManager::copyPath(const char* src, char* dst)
{
    strcpy(dst, src);
    return 1;
}

int DiskManager::splitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    if (path == nullptr)
        return 0;
    for (char* part : {drive, dir, name, ext}) {
        if (part != nullptr)
            part[0] = '\0';
    }
    return 1;
}

int DiskManager::makePath(const char* path, char*)
{
    return path == nullptr ? 0 : 1;
}

int DiskManager::moveFile(const char* src, const char* dst)
{
    const std::string command = "mv " + shellWord(src) + " " + shellWord(dst);
    bool sent = false;
    runSystemCommand(command.c_str(), COMMAND_TIMEOUT_SEC, sent);
    // Only whether the line went out counts; the status that runSystemCommand returns is dropped.
    return sent ? 1 : 0;
}

int DiskManager::removeFile(const char* path)
{
    return remove(path) == 0 ? 1 : 0;
}

int DiskManager::isFileExist(const char* path)
{
    return isPathExist(path);
}

int DiskManager::isDirExist(const char* path)
{
    return isPathExist(path);
}

int DiskManager::isPathExist(const char* path)
{
    return access(path, F_OK) == 0 ? 1 : 0;
}

int DiskManager::isBottomDir(const char* path)
{
    if (kwShouldPrint())
        printf("DiskManager::isBottomDir(%s)\n", path);
    bool bottom = true;
    const std::string dir = path;
    const bool opened = forEachEntry(dir, [&](const dirent* entry) {
        if (isDirectory(dir, entry))
            bottom = false;
        // Returning false at the first subdirectory ends the walk early; hidden subdirectories are
        // never seen, so a directory whose only subdirectories start with '.' counts as bottom.
        return bottom;
    });
    if (!opened) {
        printOpenDirError(path);
        return 1;
    }
    return bottom ? 1 : 0;
}

int DiskManager::getDirSize(const char* path, uint64_t& total)
{
    const std::string dir = path;
    return forEachEntry(dir,
                        [&](const dirent* entry) {
                            std::string child;
                            // A child whose path is too long is skipped without counting, and the
                            // walk goes on.
                            if (!childPath(dir, entry->d_name, child))
                                return true;
                            struct stat info;
                            if (isDirectory(dir, entry))
                                getDirSize(child.c_str(), total);
                            else if (stat(child.c_str(), &info) == 0)
                                total += static_cast<uint64_t>(info.st_size);
                            return true;
                        })
               ? 1
               : 0;
}

int DiskManager::isEmptyDir(const std::string& path)
{
    bool empty = true;
    const bool opened = forEachEntry(path, [&](const dirent*) {
        empty = false;
        // Stops at the first entry seen; since hidden names are skipped, a directory holding only
        // ".x" still reports empty.
        return false;
    });
    if (!opened) {
        printOpenDirError(path.c_str());
        return 1;
    }
    return empty ? 1 : 0;
}

int DiskManager::makeDirs(const char* path)
{
    if (isPathExist(path))
        return 1;
    StringParser pieces;
    if (!pieces.parse(path, "/"))
        return 0;
    // A relative path stays relative: its directories are made from the
    // working directory, not from the root.
    std::string partial = path[0] == '/' ? "/" : "";
    for (int i = 0; i < pieces.getCount(); ++i) {
        partial += pieces.getString(static_cast<unsigned>(i));
        if (!isPathExist(partial.c_str()))
            mkdir(partial.c_str(), 0600);
        partial += "/";
    }
    return isPathExist(path);
}

int DiskManager::getDiskSpace(const char* path, uint32_t& totalMB, uint32_t& usedMB)
{
    if (!isPathExist(path))
        makeDirs(path);
    struct statfs info;
    if (statfs(path, &info) != 0)
        return 0;
    // In 64 bits: a file system of 4 GiB or more overflows 32-bit products.
    const uint64_t blockKB = static_cast<uint64_t>(info.f_bsize) / 1024;
    const uint64_t blocks = info.f_blocks;
    const uint64_t usedBlocks = info.f_blocks - info.f_bfree;
    // The shift by 10 and the division by 1024 give the same number; the result is cut to 32 bits.
    totalMB = static_cast<uint32_t>((blocks * blockKB) >> 10);
    usedMB = static_cast<uint32_t>((usedBlocks * blockKB) / 1024);
    return 1;
}

int DiskManager::copyDirectory(const std::string& src, const std::string& dst)
{
    if (!makeDirs(dst.c_str()))
        return 0;
    // result holds the outcome of the last entry visited; the walk stops at the first failure.
    // When src cannot be opened it stays 1 and only a message is printed.
    int result = 1;
    const bool opened = forEachEntry(src, [&](const dirent* entry) {
        std::string from;
        std::string to;
        if (!childPath(src, entry->d_name, from) || !childPath(dst, entry->d_name, to))
            result = 0;
        else if (isDirectory(src, entry))
            result = copyDirectory(from, to);
        else
            result = copyFile(from.c_str(), to.c_str());
        // A directory is descended into only through childPath, so both the source and the
        // destination path must fit the limit.
        return result != 0;
    });
    if (!opened)
        printOpenDirError(src.c_str());
    return result;
}

int DiskManager::removeDirectory(const std::string& path)
{
    int result = 1;
    const bool opened = forEachEntry(path, [&](const dirent* entry) {
        std::string child;
        if (!childPath(path, entry->d_name, child))
            result = 0;
        else if (isDirectory(path, entry))
            result = removeDirectory(child);
        else
            result = removeFile(child.c_str());
        return result != 0;
    });
    if (!opened) {
        printOpenDirError(path.c_str());
        return 1;
    }
    if (result != 0)
        rmdir(path.c_str());
    return result;
}

int DiskManager::getFileList(const std::string& dir, std::vector<std::string>& out, const char* pattern)
{
    return forEachEntry(dir,
                        [&](const dirent* entry) {
                            if (!isDirectory(dir, entry) &&
                                fnmatch(pattern, entry->d_name, FNM_PATHNAME | FNM_PERIOD) == 0)
                                out.push_back(entry->d_name);
                            return true;
                        })
               ? 1
               : 0;
}

int DiskManager::getDirList(const std::string& dir, std::vector<std::string>& out)
{
    if (!forEachEntry(dir, [&](const dirent* entry) {
            if (isDirectory(dir, entry))
                out.push_back(entry->d_name);
            return true;
        }))
        printOpenDirError(dir.c_str());
    // Returns 1 even when the directory could not be opened; in that case out is left as it was
    // and a message is printed.
    return 1;
}
