/*
 * Implements writeAll and sendAll with one loop, transferAll, which takes the single call (write
 * or send) as a function pointer. openRegularForReading first stats the name and opens it without
 * blocking. It then checks the descriptor again with fstat and switches it back to blocking mode.
 */
#include "io/io_util.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{
ssize_t writeOnce(int fd, const void* data, size_t size)
{
    return write(fd, data, size);
}

ssize_t sendOnce(int fd, const void* data, size_t size)
{
    return send(fd, data, size, MSG_NOSIGNAL);
}

bool transferAll(ssize_t (*once)(int, const void*, size_t), int fd, const void* data, size_t size, size_t* written,
                 OnInterrupt onInterrupt)
{
    const auto* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t sent = once(fd, bytes + done, size - done);
        // errno is read only after a failed call. With Stop, an EINTR falls through to the break
        // below.
        if (sent < 0 && errno == EINTR && onInterrupt == OnInterrupt::Retry)
            continue;
        // A call that writes 0 bytes ends the loop; otherwise it could repeat forever without
        // progress.
        if (sent <= 0)
            break;
        done += static_cast<size_t>(sent);
    }
    if (written != nullptr)
        *written = done;
    // Example: with size 10, a first call that writes 6 and a second that fails give *written = 6
    // and false.
    return done == size;
}
} // namespace

bool writeAll(int fd, const void* data, size_t size, size_t* written, OnInterrupt onInterrupt)
{
    return transferAll(writeOnce, fd, data, size, written, onInterrupt);
}

bool sendAll(int fd, const void* data, size_t size, size_t* written, OnInterrupt onInterrupt)
{
    return transferAll(sendOnce, fd, data, size, written, onInterrupt);
}

int openRegularForReading(const char* path)
{
    struct stat status{};
    if (path == nullptr || stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    // O_NONBLOCK keeps the open from waiting if a FIFO took the name's place after stat.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    const int flags = fcntl(descriptor, F_GETFL);
    // A fstat that is no longer regular means the name changed after stat. Clearing O_NONBLOCK
    // makes later reads block as usual; if any step fails, the descriptor is closed.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && flags >= 0 &&
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0)
        return descriptor;
    close(descriptor);
    return -1;
}
