#include "device/machine_info_text.h"

#include "io/File.h"

namespace
{
constexpr const char HARDWARE_CODE_KEY[] = "HardwareCode=";

/// @returns 1 and the file's text up to its first NUL byte, or 0 when it cannot be opened or read.
int readText(const std::string& path, std::string& text)
{
    File file;
    if (file.open(path.c_str(), File::READ) == 0)
        return 0;
    char buffer[512];
    int count = 0;
    while ((count = file.read(buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(count));
    if (count < 0)
        return 0;
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return 1;
}
} // namespace

int findHardwareCode(const std::string& machineInfoText, std::string& code)
{
    const size_t key = machineInfoText.find(HARDWARE_CODE_KEY);
    if (key == std::string::npos)
        return 0;
    const std::string rest = machineInfoText.substr(key + sizeof HARDWARE_CODE_KEY - 1, HARDWARE_CODE_LENGTH);
    // The line end is no part of the code: a code shorter than six
    // characters must not carry the CR or LF (and the next line's start).
    const std::string found = rest.substr(0, rest.find_first_of("\r\n"));
    if (found.empty())
        return 0;
    code = found;
    return 1;
}

int readHardwareCode(const std::string& path, std::string& code)
{
    std::string text;
    return readText(path, text) != 0 ? findHardwareCode(text, code) : 0;
}
