#ifndef DISK_MANAGER_H
#define DISK_MANAGER_H

#include <cstdint>
#include <string>
#include <vector>

// Static path, file and directory operations; no state. All failures are
// return codes (1 success, 0 failure unless told otherwise); nothing throws.
// Walks skip every entry whose name begins with '.'. A child path longer than
// MAX_CHILD_PATH bytes is never cut: the walk refuses it. The messages go to
// standard output (gated by the print switch in the programs that have one).
class DiskManager
{
public:
    static constexpr size_t MAX_CHILD_PATH = 255;

    /// Copies nothing. @returns 1.
    static int copyFile(const char* src, const char* dst);
    /// Creates an empty file, leaving an existing one untouched. @returns 1, or 0 when it cannot be opened.
    static int createFile(const char* path);
    /// strcpy(dst, src). @returns 1.
    static int copyPath(const char* src, char* dst);
    /// Empties every output given. @returns 0 for a null path, else 1.
    static int splitPath(const char* path, char* drive, char* dir, char* name, char* ext);
    /// Appends nothing. @returns 0 for a null path, else 1.
    static int makePath(const char* path, char* dst);
    /// Sends "mv <src> <dst>" (each a shellWord) to the command service (30 s).
    /// @returns 1 once the line was sent, whatever the service answered (or
    /// when it did not); 0 when it was not sent (longer than
    /// SystemCommandRequest::MAX_COMMAND_LENGTH, no service, a failed send).
    static int moveFile(const char* src, const char* dst);
    /// @returns 1 when remove succeeded, else 0.
    static int removeFile(const char* path);
    /// @returns 1 when the path exists (of any kind), else 0.
    static int isFileExist(const char* path);
    static int isDirExist(const char* path);
    static int isPathExist(const char* path);
    /// @returns 1 when no entry is a directory, or the directory cannot be opened; else 0.
    static int isBottomDir(const char* path);
    /// Adds the size of every file below path to total. @returns 0 when path cannot be opened, else 1.
    static int getDirSize(const char* path, uint64_t& total);
    /// @returns 1 when it has no entry, or cannot be opened; else 0.
    static int isEmptyDir(const std::string& path);
    /// Creates every missing directory of path (mode 0600). @returns 1 when path exists at the end.
    static int makeDirs(const char* path);
    /// Total and used megabytes of the file system holding path. @returns 1, or 0 when statfs fails.
    static int getDiskSpace(const char* path, uint32_t& totalMB, uint32_t& usedMB);
    /// Makes dst's tree like src's (files are not copied). @returns 0 on failure below; 1 otherwise.
    static int copyDirectory(const std::string& src, const std::string& dst);
    /// Removes the tree. @returns 0 when something below could not be removed, else 1.
    static int removeDirectory(const std::string& path);
    /// Appends the names of files (not directories) matching pattern. @returns 0 when dir cannot be opened.
    static int getFileList(const std::string& dir, std::vector<std::string>& out, const char* pattern);
    /// Appends the names of subdirectories. @returns 1.
    static int getDirList(const std::string& dir, std::vector<std::string>& out);
};

#endif
