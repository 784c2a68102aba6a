#ifndef XML_TEST_FILES_H
#define XML_TEST_FILES_H

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

// Whole-file bytes and directory listings: for the XML layer's tests, and
// for the fuzz targets, which write their inputs as files.

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline bool fileExists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

/// The names in a directory, "." and ".." left out. The 64-bit form, as a
/// 32-bit build's readdir fails on the host's 64-bit directory offsets.
inline std::set<std::string> listDirectory(const std::string& path)
{
    std::set<std::string> names;
    if (DIR* directory = opendir(path.c_str())) {
        while (const dirent64* entry = readdir64(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        closedir(directory);
    }
    return names;
}

#endif
