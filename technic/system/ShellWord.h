#ifndef SHELL_WORD_H
#define SHELL_WORD_H

#include <string>

/// A path as one word of a shell command line for the command service: a
/// path of letters, digits and ._/+-,=:@% only is returned unchanged (so
/// plain command lines stay byte for byte as they were); any other path is
/// single-quoted, so that blanks, quotes, ';', '$' or '*' in a file name can
/// neither split it nor run another command. A relative path beginning with
/// '-' is given as "./-..." first, so that a command takes it as a file and
/// not as its options (quoting alone does not stop that).
std::string shellWord(const std::string& path);

/// The command line for the command service that copies source to
/// destination: "cp", the source and the destination each as one word
/// (shellWord), then the trailing options when there are any, as in
/// "cp a b -f". Each program keeps its own limit on the line's length.
std::string copyCommand(const std::string& source, const std::string& destination,
                        const std::string& trailingOptions = std::string());

#endif
