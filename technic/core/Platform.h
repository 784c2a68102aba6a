#ifndef KW_PLATFORM_H
#define KW_PLATFORM_H

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

// Where the camera (32-bit ARM EABI) and the build host differ, the code says
// so here.

// gettid has no libc wrapper on the camera's libc; its system call number
// differs between the architectures.
#if defined(__arm__)
static_assert(SYS_gettid == 224, "ARM EABI gettid");
#elif defined(__x86_64__)
static_assert(SYS_gettid == 186, "x86-64 gettid");
#endif

/// The calling thread's kernel thread id.
inline int32_t kwGettid()
{
    return static_cast<int32_t>(syscall(SYS_gettid));
}

// Texts print addresses with "0x%lx"/"0x%08lx" and an unsigned long: that is
// the whole pointer on the camera (ILP32) and on a 64-bit host (LP64) alike.
static_assert(sizeof(unsigned long) == sizeof(void*), "an unsigned long holds a pointer");

/// An address as the framework's texts print it.
inline unsigned long kwAddress(const void* pointer)
{
    return reinterpret_cast<unsigned long>(pointer);
}

#endif
