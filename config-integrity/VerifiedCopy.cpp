#include "VerifiedCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "IntegrityFiles.h"
#include "MD5CodeTool.h"
#include "ShellWord.h"
#include "SystemControl.h"

namespace
{
constexpr mode_t PERMISSION_BITS = 07777;

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "";
    return path.substr(0, slash + 1);
}

/// Gives the copy the permission bits of a target that exists, so that a
/// restore or a new backup does not change them. @returns false on failure.
bool keepPermissions(const std::string& copy, const std::string& target)
{
    struct stat existing;
    if (stat(target.c_str(), &existing) != 0)
        return true;
    return chmod(copy.c_str(), existing.st_mode & PERMISSION_BITS) == 0;
}

/// Puts the copy's bytes on the disk before the rename makes them the target.
bool syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

/// Checks the finished copy and renames it over the target.
int replaceTarget(const std::string& copy, const std::string& target, const std::string& digest)
{
    std::string copied;
    if (MD5CodeTool().getFileMD5Code(copy, copied) == 0 || copied != digest)
        return COPY_MISMATCH;
    if (!keepPermissions(copy, target) || !syncFile(copy) || rename(copy.c_str(), target.c_str()) != 0)
        return COPY_NOT_RENAMED;
    return COPY_DONE;
}
} // namespace

bool buildCopyCommand(const std::string& source, const std::string& destination, std::string& command)
{
    const std::string text = "cp " + shellWord(source) + " " + shellWord(destination) + " -f";
    if (text.size() >= COPY_COMMAND_SIZE)
        return false;
    command = text;
    return true;
}

std::string temporaryPathFor(const std::string& target)
{
    return directoryOf(target) + "." + baseNameOf(target) + ".tmp" + std::to_string(getpid());
}

int copyVerified(const std::string& source, const std::string& target, const std::string& digest,
                 std::string& command)
{
    command.clear();
    const std::string copy = temporaryPathFor(target);
    std::string text;
    if (!buildCopyCommand(source, copy, text))
        return COPY_TOO_LONG;
    command = text;
    // Whatever an earlier run left there is not copied through.
    unlink(copy.c_str());
    // A copy cut short by a full disk may still answer 0; its digest tells.
    const int status = runSystemCommand(command.c_str(), COPY_TIMEOUT_SEC);
    const int result = status == 0 ? replaceTarget(copy, target, digest) : COPY_FAILED;
    if (result != COPY_DONE)
        unlink(copy.c_str());
    return result;
}
