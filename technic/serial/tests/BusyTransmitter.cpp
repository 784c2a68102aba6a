// A line driver whose transmitter never empties: this executable's ioctl
// answers every line status request with "busy" and passes all other
// requests on to the next ioctl (libc's, or a sanitizer's in front of it).

#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (static_cast<unsigned int>(request) == TIOCSERGETLSR && argument != nullptr) {
        *static_cast<unsigned int*>(argument) = 0;
        return 0;
    }
    using Ioctl = int (*)(int, unsigned long, ...);
    static const Ioctl next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, request, argument);
}
