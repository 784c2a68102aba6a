#ifndef KW_NEW_H
#define KW_NEW_H

#include <cstddef>
#include <cstdint>

// Tracked allocation: the framework allocates its own objects and buffers
// with the caller's source name and line, as in `new ("GThread", 88) T`.
// Each allocation is written into the memory history, a ring of the last 100
// (thread-safe; its lock is a bare MutexRecord). Blocks are released with the
// ordinary delete and delete[]. An allocation failure ends the program.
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
