#ifndef VERIFIED_COPY_H
#define VERIFIED_COPY_H

#include <string>

// Copies one file over another through the command service so that the
// target holds either its old content or the whole new one: the service
// copies the source into a hidden temporary file beside the target, its
// status is checked, the copy must have the digest the caller expects, and
// only then is it renamed over the target (taking the target's permission
// bits). On any failure the temporary file is removed and the target is as
// it was.
//
// Plain functions without state; one copy at a time per target (the
// temporary file's name holds the process id).

// The copy command's text is "cp <source> <destination> -f", each path one
// shell word; it must fit the command buffer of this many bytes, NUL included.
inline constexpr size_t COPY_COMMAND_SIZE = 256;
// How long the command service may take for one copy.
inline constexpr int COPY_TIMEOUT_SEC = 30;

// Results of copyVerified.
inline constexpr int COPY_DONE = 1;
inline constexpr int COPY_TOO_LONG = 0;     // the command would not fit; nothing was run
inline constexpr int COPY_FAILED = -1;      // the service was unreachable or the copy's status not 0
inline constexpr int COPY_MISMATCH = -2;    // the copy does not have the expected digest
inline constexpr int COPY_NOT_RENAMED = -3; // the copy could not replace the target

/// Builds "cp <source> <destination> -f", quoting each path with shellWord.
/// @returns true, or false (command untouched) when it would not fit COPY_COMMAND_SIZE.
bool buildCopyCommand(const std::string& source, const std::string& destination, std::string& command);
/// @returns the hidden temporary file beside target that this process copies into.
std::string temporaryPathFor(const std::string& target);
/// Copies source over target as told above; command receives the command
/// text that was run (empty when none was).
/// @returns COPY_DONE, or one of the failures above.
int copyVerified(const std::string& source, const std::string& target, const std::string& digest,
                 std::string& command);

#endif
