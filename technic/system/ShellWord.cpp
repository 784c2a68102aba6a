/*
 * Turns paths into single shell words and builds cp lines from them. A path that begins with '-'
 * is first given a "./" prefix; it is then returned as is when every byte is plain, and otherwise
 * single-quoted.
 */
#include "system/ShellWord.h"

#include <cstring>

namespace
{
bool isPlainCharacter(char c)
{
    const unsigned char byte = static_cast<unsigned char>(c);
    // The '\0' test is needed because strchr finds the string's terminator when asked for '\0'.
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           (byte != '\0' && strchr("._/+-,=:@%", byte) != nullptr);
}

// "./" before a leading '-': the same file, no longer an option.
std::string notAnOption(const std::string& path)
{
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}
} // namespace

std::string shellWord(const std::string& given)
{
    const std::string path = notAnOption(given);
    // An empty path is not plain, so it becomes '' and still counts as one argument.
    bool plain = !path.empty();
    for (char c : path)
        plain = plain && isPlainCharacter(c);
    if (plain)
        return path;
    std::string quoted = "'";
    for (char c : path) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string copyCommand(const std::string& source, const std::string& destination, const std::string& trailingOptions)
{
    std::string command = "cp " + shellWord(source) + " " + shellWord(destination);
    if (!trailingOptions.empty())
        command += " " + trailingOptions;
    return command;
}
