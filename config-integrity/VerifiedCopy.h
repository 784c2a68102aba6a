#ifndef VERIFIED_COPY_H
#define VERIFIED_COPY_H

#include <string>

#include "system/ReplacingCopy.h"
#include "system/SystemControl.h"

// Copies one file over another through the command service so that the
// target holds either its old content or the whole new one (replaceWithCopy),
// and only content of the digest the caller expects: a copy that the service
// reports done but whose bytes differ (cut short, or a source changed in
// between) never replaces the target.
//
// Plain functions without state; one copy at a time per target.

// The copy command's text is "cp <source> <destination> -f", each path one
// shell word; it must fit the command buffer of this many bytes, NUL
// included: as long as the command service takes, so that every name up to
// the file systems' 255 bytes is copied, unless quoting makes it longer.
inline constexpr size_t COPY_COMMAND_SIZE = SystemCommandRequest::MAX_COMMAND_LENGTH + 1;

// copyVerified's result for a command that would not fit: nothing was run.
inline constexpr int COPY_TOO_LONG = COPY_NOT_BUILT;

/// Builds "cp <source> <destination> -f" (copyCommand), quoting each path with shellWord.
/// @returns true, or false (command untouched) when it would not fit COPY_COMMAND_SIZE.
bool buildCopyCommand(const std::string& source, const std::string& destination, std::string& command);
/// @returns true when the commands that back a protected file up and
/// restore it fit COPY_COMMAND_SIZE.
bool copyCommandsFit(const std::string& path);
/// Copies source over target as told above; command receives the command
/// text that was run (empty when none was).
/// @returns COPY_DONE, COPY_TOO_LONG, or another failure of replaceWithCopy
/// (COPY_REJECTED: the copy does not have the expected digest).
int copyVerified(const std::string& source, const std::string& target, const std::string& digest,
                 std::string& command);

#endif
