#ifndef FULL_WRITE_H
#define FULL_WRITE_H

#include <unistd.h>

#include <cerrno>
#include <cstddef>

// Writing a whole buffer to a descriptor, for the test code that stands
// without the framework: the test-support library links no variant of it
// (each test links its own, and two would clash), and neither does the
// benchmark relay. Test code that links the framework writes with its
// writeAll (io/io_util.h) instead.

/// Writes size bytes from data to fd: again for the rest after a partial
/// write, and again after an interruption (EINTR). @returns false when a
/// write fails otherwise or writes nothing.
inline bool writeFully(int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 1)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

#endif
