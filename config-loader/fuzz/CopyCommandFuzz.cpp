// Fuzz target of Drovask's copy commands (copyFiles): a source path (the
// set's directory from the command line joined with a srcPath of the
// relation file) and a destination path (a dstPath), as the shell's cp
// receives them.
//
// Input: the source path up to the first NUL byte, then the destination
// path up to the next one (paths hold no NUL).
//
// Findings: cp, run by libc's system through the real /bin/sh, receiving
// anything but exactly the two paths (a relative path beginning with "-"
// as "./-..."): a path that splits, expands, runs something else or is
// taken as an option. The cp found first on the PATH here is a stand-in
// that records its arguments.

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ConfigSetLoader.h"
#include "FuzzSupport.h"
#include "TestFiles.h"

namespace
{
std::string argumentsFile()
{
    return fuzzScratch().file("cp-arguments");
}

/// The path as cp must receive it.
std::string asReceived(const std::string& path)
{
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceStandardOutput();
    const std::string bin = fuzzScratch().file("bin");
    KW_FUZZ_CHECK(mkdir(bin.c_str(), 0755) == 0);
    writeBytes(bin + "/cp", "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + argumentsFile() + "'\n");
    KW_FUZZ_CHECK(chmod((bin + "/cp").c_str(), 0755) == 0);
    KW_FUZZ_CHECK(setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzzBytes(data, size);
    const std::string src = input.substr(0, input.find('\0'));
    const size_t dstStart = src.size() < input.size() ? src.size() + 1 : input.size();
    const std::string dst = input.substr(dstStart, input.find('\0', dstStart) - dstStart);

    writeBytes(argumentsFile(), "<cp did not run>");
    KW_FUZZ_CHECK(copyFiles({{src, dst}}) == 0);
    KW_FUZZ_CHECK_EQUAL(asReceived(src) + '\0' + asReceived(dst) + '\0', readBytes(argumentsFile()));
    return 0;
}
