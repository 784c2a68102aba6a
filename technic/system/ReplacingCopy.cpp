#include "system/ReplacingCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/AtomicFileWriter.h"
#include "system/SystemControl.h"

namespace
{
constexpr mode_t PERMISSION_BITS = 07777;

/// Gives the copy the permission bits of a file that exists, so that a
/// replacement does not change them. @returns false on failure.
bool keepPermissions(const std::string& copy, const std::string& file)
{
    struct stat existing{};
    if (stat(file.c_str(), &existing) != 0)
        return true;
    return chmod(copy.c_str(), existing.st_mode & PERMISSION_BITS) == 0;
}

/// Puts the copy's bytes on the disk before the rename makes them the file's.
bool syncFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

/// Checks the finished copy and renames it over the file.
int replaceFile(const std::string& copy, const std::string& file, const CopyCheck& accept)
{
    if (accept && !accept(copy))
        return COPY_REJECTED;
    if (!keepPermissions(copy, file) || !syncFile(copy) || rename(copy.c_str(), file.c_str()) != 0)
        return COPY_NOT_RENAMED;
    return COPY_DONE;
}
} // namespace

std::string temporaryCopyPath(const std::string& file)
{
    return hiddenNameBeside(file, temporarySuffix());
}

int replaceWithCopy(const std::string& destination, const CopyCommandBuilder& buildCommand,
                    const CopyCheck& accept, std::string& command)
{
    command.clear();
    const std::string file = resolveWriteTarget(destination);
    if (file.empty())
        return COPY_NOT_BUILT;
    const std::string copy = temporaryCopyPath(file);
    std::string text;
    if (!buildCommand(copy, text))
        return COPY_NOT_BUILT;
    command = text;
    // What copies cut short left beside the file would fill the disk for good.
    removeLeftoverTemporaries(file);
    // A name left at this very one (by a run with the same process id) is
    // not copied through: were it a link, cp would write where it points.
    unlink(copy.c_str());
    // A copy cut short by a full disk may still answer 0; the caller's check tells.
    const int status = runSystemCommand(command.c_str(), REPLACING_COPY_TIMEOUT_SEC);
    const int result = status == 0 ? replaceFile(copy, file, accept) : COPY_FAILED;
    if (result != COPY_DONE)
        unlink(copy.c_str());
    return result;
}
