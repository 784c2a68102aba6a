#include "copy_command.h"

#include "system/ShellWord.h"

std::string copyCommandText(const std::string& source, const std::string& dest)
{
    return "cp " + shellWord(source) + " " + shellWord(dest);
}

int buildCopyCommand(const std::string& source, const std::string& dest, std::string& command)
{
    const std::string built = copyCommandText(source, dest);
    if (built.size() >= COPY_COMMAND_CAPACITY)
        return 0;
    command = built;
    return 1;
}
