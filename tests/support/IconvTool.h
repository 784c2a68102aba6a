#ifndef ICONV_TOOL_H
#define ICONV_TOOL_H

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ScopedTempDir.h"
#include "TestFiles.h"

// The system's iconv(1), the reference that tests check every charset
// conversion against: the same bytes through the tool, in a scoped folder.

/// What iconv(1) made of the bytes: whether it converted them all, and its output.
struct IconvRun
{
    bool ok;
    std::string out;
};

/// Runs iconv -f from -t to over the bytes.
inline IconvRun runIconv(const std::string& from, const std::string& to, const std::string& in)
{
    ScopedTempDir folder;
    const std::string inPath = folder.file("in");
    const std::string outPath = folder.file("out");
    writeBytes(inPath, in);
    const std::string command =
        "iconv -f '" + from + "' -t '" + to + "' < " + inPath + " > " + outPath + " 2>/dev/null";
    const int status = system(command.c_str());
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, readBytes(outPath)};
}

#endif
