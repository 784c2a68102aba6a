#ifndef COPY_COMMAND_H
#define COPY_COMMAND_H

#include <string>

// The "cp" command line that the sensor file copier hands to the command
// service. Plain functions without state.

/// The command text's room, its terminating NUL included.
constexpr size_t COPY_COMMAND_CAPACITY = 100;

/// Builds "cp SOURCE DEST" (copyCommand, without trailing options), each
/// path one shell word, so that blanks and shell characters in a name
/// neither split it nor run anything. @returns 1 and the command; 0
/// (command untouched) when it does not fit COPY_COMMAND_CAPACITY: a cut
/// command would copy another file or to another place.
int buildCopyCommand(const std::string& source, const std::string& dest, std::string& command);

#endif
