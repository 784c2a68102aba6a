/*
 * Builds bounded copy commands and runs one verified copy. The build and hasDigest lambdas are
 * handed to replaceWithCopy.
 */
#include "VerifiedCopy.h"

#include "IntegrityFiles.h"
#include "MD5CodeTool.h"
#include "system/ShellWord.h"

bool buildCopyCommand(const std::string& source, const std::string& destination, std::string& command)
{
    const std::string text = copyCommand(source, destination, "-f");
    // The limit uses >= because COPY_COMMAND_SIZE counts the NUL, so a text of COPY_COMMAND_SIZE -
    // 1 bytes still fits.
    if (text.size() >= COPY_COMMAND_SIZE)
        return false;
    command = text;
    return true;
}

bool copyCommandsFit(const std::string& path)
{
    const std::string backup = backupPathOf(path);
    std::string command;
    // Both directions are tested: the file copied toward its backup, and the backup copied toward
    // the file for a restore.
    return buildCopyCommand(path, temporaryCopyPath(backup), command) &&
           buildCopyCommand(backup, temporaryCopyPath(path), command);
}

int copyVerified(const std::string& source, const std::string& target, const std::string& digest,
                 std::string& command)
{
    const auto build = [&source](const std::string& temporary, std::string& text) {
        return buildCopyCommand(source, temporary, text);
    };
    const auto hasDigest = [&digest](const std::string& copy) {
        std::string copied;
        // A copy passes only when it can be read whole and its digest equals the expected text.
        return MD5CodeTool().getFileMD5Code(copy, copied) == 1 && copied == digest;
    };
    return replaceWithCopy(target, build, hasDigest, command);
}
