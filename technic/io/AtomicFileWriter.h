#ifndef ATOMIC_FILE_WRITER_H
#define ATOMIC_FILE_WRITER_H

#include <cstdio>
#include <functional>
#include <string>

// Replaces a file whole or not at all. The new content goes into a temporary
// file beside the target (same directory, so the same file system), every
// write is checked, the temporary file takes the target's owner, group and
// permission bits, the data is flushed and synced to the disk, and only then
// is it renamed over the target. A full disk, a refused write or a power cut
// therefore leaves either the old file or the new one, never an emptied or
// half-written one; on failure the temporary file is removed, and what a
// writer that was killed left is removed by the next write of the file
// (removeLeftoverTemporaries).
//
// A symbolic link is followed to the file it names, as an in-place write
// would: that file is replaced (created, for a dangling link) and the link
// stays a link. What replace-by-rename cannot keep, where an in-place write
// would: other hard links to the old file go on naming the old content; the
// old file's extended attributes (ACLs among them) are not carried over; and
// a writer that may write the file but not create files in its folder, or
// may not give a file the old one's owner and group (only root may give it
// another owner), fails and leaves the old file as it was.
//
// Plain functions without state: any thread may call them, and they lock
// nothing (two writers of one path: the last rename wins, both whole).

/// Writes the content that writeContent puts into the stream it is given
/// (it returns false when it could not write everything).
/// @returns 1 when the new content is in place, 0 on any failure (the old
/// file then is as it was). An exception from writeContent passes through,
/// after the temporary file has been removed.
int writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& writeContent);

/// The same with content given as bytes (NUL bytes included).
/// @returns 1 when the new content is in place, 0 on any failure.
int writeFileAtomically(const std::string& path, const std::string& content);

/// The file that an in-place write to path would reach: symbolic links are
/// followed link by link, a dangling one to the name it holds (that file is
/// then created by the write).
/// @returns that path, or "" when the links loop or cannot be read.
std::string resolveWriteTarget(const std::string& path);

/// @returns the suffix of the hidden temporary files that this process makes
/// beside a file: ".tmp" and the process id. The whole-file writer adds "."
/// and a count of its own; the replacing copy uses it as it is.
std::string temporarySuffix();

/// Removes what writers and copies that were cut short (killed, or stopped
/// by a power failure) left beside the file: the hidden temporary files
/// named for it (hiddenNameBeside with a temporarySuffix, a count or none
/// added) of processes that no longer run. A temporary file of a process
/// that runs, this one's included, is left alone; each name is removed as
/// it is, without following a link. Failures are ignored: what cannot be
/// removed now is found again by the next writer of the file.
void removeLeftoverTemporaries(const std::string& file);

/// @returns the hidden name beside a file: its folder, ".", as much of its
/// name as keptNameLength allows, and the suffix; so it fits wherever the
/// file's name fits. Tools listing the folder pass over such a name.
std::string hiddenNameBeside(const std::string& file, const std::string& suffix);

/// How much of a file's name a temporary name beside it keeps, when
/// addedLength bytes are added to what is kept: all of it while the result
/// is no longer than the name or than 64 bytes (which every file system
/// takes); else as much as makes it exactly that long, so that the file's
/// own file system takes it too. Arithmetic only: async-signal-safe.
/// @returns the bytes kept, 0 when the added bytes alone reach the length.
size_t keptNameLength(size_t nameLength, size_t addedLength);

#endif
