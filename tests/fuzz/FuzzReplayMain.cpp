// The replay driver: a main for fuzz targets built without libFuzzer. Every
// file named on the command line, and every file in every folder named there
// (in name order), is fed once to LLVMFuzzerTestOneInput, in a buffer of
// exactly its size so that the sanitizers see a read past the end.
//
// A target reports a finding by aborting, so a replay that returns is a pass.
// Exit status: 0; 1 when an argument names nothing readable or a folder holds
// no file, so that a corpus that went missing cannot pass unnoticed.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "TestFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a target, as under libFuzzer.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace
{
bool isFolder(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isFile(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void replayFile(const std::string& path)
{
    const std::string bytes = readBytes(path);
    fprintf(stderr, "replay %s (%zu bytes)\n", path.c_str(), bytes.size());
    // Never a null pointer, not even for an empty input, as libFuzzer passes.
    std::unique_ptr<uint8_t[]> input(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    memcpy(input.get(), bytes.data(), bytes.size());
    LLVMFuzzerTestOneInput(input.get(), bytes.size());
}

/// @returns the number of files fed.
int replayFolder(const std::string& path)
{
    int count = 0;
    for (const std::string& name : listDirectory(path)) {
        const std::string file = path + "/" + name;
        if (!isFile(file))
            continue;
        replayFile(file);
        ++count;
    }
    return count;
}
} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        if (isFolder(path)) {
            const int count = replayFolder(path);
            fprintf(stderr, "replayed %d inputs of %s\n", count, path.c_str());
            if (count == 0)
                status = 1;
        } else if (isFile(path)) {
            replayFile(path);
        } else {
            fprintf(stderr, "no input at %s\n", path.c_str());
            status = 1;
        }
    }
    return status;
}
