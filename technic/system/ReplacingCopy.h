#ifndef REPLACING_COPY_H
#define REPLACING_COPY_H

#include <functional>
#include <string>

// Replaces a file with a copy that the command service makes, so that the
// file holds either its old content or the whole new one, never a copy cut
// short by a full disk. The service copies into a hidden temporary file
// beside the file; only when it answers 0 and the caller accepts the copy
// (its digest, say) is the copy given the file's permission bits, synced and
// renamed over it. On any failure the temporary file is removed and the file
// is as it was; a temporary file that a copy cut short by a kill or a power
// failure left is removed by the next copy of the file (removeLeftoverTemporaries).
//
// A symbolic link is followed to the file it names, as a copy onto it would
// be: that file is replaced and the link stays.
//
// Plain functions without state; one copy at a time per file and process
// (the temporary file's name holds the process id).

// How long the command service may take for one copy.
inline constexpr int REPLACING_COPY_TIMEOUT_SEC = 30;

// Results of replaceWithCopy.
inline constexpr int COPY_DONE = 1;
inline constexpr int COPY_NOT_BUILT = 0;    // no command could be built; nothing was run
inline constexpr int COPY_FAILED = -1;      // the service was unreachable or the copy's status not 0
inline constexpr int COPY_REJECTED = -2;    // the caller did not accept the copy
inline constexpr int COPY_NOT_RENAMED = -3; // the copy could not replace the file

/// Builds the command line that copies into the temporary file it is given.
/// @returns false when it cannot (the command would not fit, say).
using CopyCommandBuilder = std::function<bool(const std::string& temporary, std::string& command)>;
/// @returns true when the finished copy at the path given may replace the file.
using CopyCheck = std::function<bool(const std::string& copy)>;

/// @returns the hidden temporary file beside the file that this process
/// copies into: ".<name>.tmp<pid>", the name shortened as keptNameLength
/// allows, so that it fits wherever the name fits.
std::string temporaryCopyPath(const std::string& file);

/// Replaces destination (or the file its links name) as told above; accept,
/// when given, checks the copy. command receives the command line that was
/// run (empty when none was).
/// @returns COPY_DONE, or one of the failures above.
int replaceWithCopy(const std::string& destination, const CopyCommandBuilder& buildCommand,
                    const CopyCheck& accept, std::string& command);

#endif
