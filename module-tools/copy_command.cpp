/*
 * Builds the cp command line, refusing any too long for its fixed room.
 */
#include "copy_command.h"

#include "system/ShellWord.h"

int buildCopyCommand(const std::string& source, const std::string& dest, std::string& command)
{
    const std::string built = copyCommand(source, dest);
    // The room counts the terminating NUL, so 99 characters fit and 100 do not.
    if (built.size() >= COPY_COMMAND_CAPACITY)
        return 0;
    command = built;
    return 1;
}
