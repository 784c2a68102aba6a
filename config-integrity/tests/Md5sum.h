#ifndef MD5SUM_H
#define MD5SUM_H

#include <cstdio>
#include <string>

#include "system/ShellWord.h"

/// The digest of a host file as md5sum gives it, in upper case; empty when md5sum fails.
inline std::string md5sumOf(const std::string& path)
{
    FILE* pipe = popen(("md5sum " + shellWord(path)).c_str(), "r");
    if (pipe == nullptr)
        return "";
    char hex[33] = {};
    const bool read = fread(hex, 1, 32, pipe) == 32;
    const bool ended = pclose(pipe) == 0;
    std::string digest = read && ended ? hex : "";
    for (char& c : digest)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return digest;
}

#endif
