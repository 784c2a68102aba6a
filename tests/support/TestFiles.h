#ifndef TEST_FILES_H
#define TEST_FILES_H

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

// Whole files as bytes, and directory listings: the one way tests and fuzz
// targets write files, read them back and look at what a folder holds.

/// The whole file; "" when it cannot be read.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Makes the file hold exactly these bytes.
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
