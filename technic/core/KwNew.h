#ifndef KW_NEW_H
#define KW_NEW_H

#include <cstddef>
#include <cstdint>

// Tracked allocation: the framework allocates its own objects and buffers
// with the caller's source name and line, as in `new ("GThread", 88) T`.
// Each allocation is written into the memory history, a ring of the last 100
// (thread-safe; its lock is a bare MutexRecord). Blocks are released with the
// ordinary delete and delete[]. An allocation failure ends the program.
//
// Call-site tags. The line of a call site that the programs on the cameras
// already have is a fixed number: the line it has in their sources (where a
// library variant's copy differs, per variant, as in KwXmlDocument.cpp), so
// that a memory history dumped by this build names the same site as one
// dumped by the programs in the field, however this source is laid out.
// Such a number does not follow edits of this file and must never be
// changed to do so. The same holds for the lines given to KwMutex::lock and
// unlock and to file locks. A new call site, which no program in the field
// has, has no such line: it passes __LINE__, never a number written out.
void* operator new(std::size_t size, const char* file, int line);
void* operator new[](std::size_t size, const char* file, int line);
// Called only when a constructor throws inside a tracked new-expression.
void operator delete(void* block, const char* file, int line) noexcept;
void operator delete[](void* block, const char* file, int line) noexcept;

/// Prints "Mem History:", the calling thread and all 100 slots in slot order.
void dumpMemHistory();

/// @returns the end of the path with its trailing '/' characters cut off; the
/// path's start when it is all slashes or empty.
const char* pathEndTrimSlashes(const char* path);

#endif
