#ifndef PRIVATE_MNT_H
#define PRIVATE_MNT_H

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ForkedChild.h"
#include "TestFiles.h"

// Tests of code that writes the system's fixed log paths (/mnt/mtd/log/...):
// the body runs in a forked child whose /mnt is a fresh, empty tmpfs in a
// mount namespace of its own (this needs root), with /mnt/mtd/log made, so the
// host's /mnt is never written. The files asked for are read back in the
// child and handed to the test; a file that does not exist is left out. A
// test that uses it begins with SKIP_UNLESS_MOUNTS_ALLOWED (Privileges.h).

struct PrivateMntResult
{
    /// The body's result, or 95/96 when the private /mnt could not be made; -1 when the child did not exit.
    int status = -1;
    /// What the child printed.
    std::string out;
    /// Path -> content of the files that existed when the body returned.
    std::map<std::string, std::string> files;

    bool has(const std::string& path) const { return files.count(path) != 0; }
    std::string file(const std::string& path) const { return has(path) ? files.at(path) : std::string(); }
};

inline PrivateMntResult runWithPrivateMnt(const std::function<int()>& body, const std::vector<std::string>& files)
{
    int transfer[2];
    PrivateMntResult result;
    if (pipe(transfer) != 0)
        return result;
    Child child([&](const Channel&) {
        close(transfer[0]);
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 95;
        if (mount("tmpfs", "/mnt", "tmpfs", 0, "size=4m") != 0 || mkdir("/mnt/mtd", 0755) != 0 ||
            mkdir("/mnt/mtd/log", 0755) != 0)
            return 96;
        const int status = body();
        // "<path>\n<size>\n<content>" for each file that exists.
        for (const std::string& path : files) {
            if (!fileExists(path))
                continue;
            const std::string content = readBytes(path);
            const std::string record = path + "\n" + std::to_string(content.size()) + "\n" + content;
            (void)!write(transfer[1], record.data(), record.size());
        }
        close(transfer[1]);
        return status;
    });
    close(transfer[1]);
    std::string records;
    char buffer[4096];
    ssize_t count;
    while ((count = read(transfer[0], buffer, sizeof buffer)) > 0)
        records.append(buffer, static_cast<size_t>(count));
    close(transfer[0]);
    result.status = child.finish();
    result.out = child.output(0);
    size_t at = 0;
    while (at < records.size()) {
        const size_t pathEnd = records.find('\n', at);
        const size_t sizeEnd = records.find('\n', pathEnd + 1);
        if (pathEnd == std::string::npos || sizeEnd == std::string::npos)
            break;
        const size_t size = std::stoul(records.substr(pathEnd + 1, sizeEnd - pathEnd - 1));
        result.files[records.substr(at, pathEnd - at)] = records.substr(sizeEnd + 1, size);
        at = sizeEnd + 1 + size;
    }
    return result;
}

#endif
