/*
 * Reads a GPIO state file's first byte and turns it into the line's level.
 */
#include "gpio_state.h"

#include "io/File.h"

int gpioLevelOf(const std::string& content)
{
    if (content.empty() || content[0] < '0' || content[0] > '9')
        return 0;
    return content[0] - '0';
}

int readGpioLevel(const std::string& path, int& level)
{
    File file;
    if (file.open(path.c_str(), File::READ) == 0)
        return 0;
    char first = 0;
    const int count = file.read(&first, 1);
    // An empty file gives level 0, like a non-digit byte, yet still counts as read.
    level = gpioLevelOf(count == 1 ? std::string(1, first) : std::string());
    return 1;
}
