#ifndef ATOMIC_FILE_WRITER_H
#define ATOMIC_FILE_WRITER_H

#include <cstdio>
#include <functional>
#include <string>

// Replaces a file whole or not at all. The new content goes into a temporary
// file beside the target (same directory, so the same file system), every
// write is checked, the data is flushed and synced to the disk, the
// temporary file takes the target's permission bits, and only then is it
// renamed over the target. A full disk, a refused write or a power cut
// therefore leaves either the old file or the new one, never an emptied or
// half-written one; on failure the temporary file is removed.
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

#endif
