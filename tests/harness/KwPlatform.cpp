// The camera's driver interfaces, answered on the build host for programs
// under test. Never linked into a deliverable: tests preload it into a
// program (libkwplatform.so) or link its object into a test executable, where
// this `ioctl` comes before libc's.
//
// Answered here, everything else goes to the next `ioctl` in the search
// order (libc's, or a sanitizer's interceptor in front of it):
// - TIOCSERGETLSR on a pseudo-terminal (no line status register there):
//   drains the output and reports the transmitter empty;
// - the watchdog kick 0xC028670E on /dev/gpio_wtd and the register-print
//   requests 0xCC40/0xCC41 on /dev/csl2 to /dev/csl6: recorded, then
//   answered 0, or -1 with EIO when the device is named in KW_PLATFORM_FAIL.
//
// A device is recognised by its identity (st_dev, st_ino), so a test may
// serve it with any file. Each recorded call appends one line to the file
// named by KW_PLATFORM_LOG (when set), written with one write(2) so that
// threads and processes do not mix their lines:
//   "<sec>.<usec> <device> ioctl 0x<request, 8 hex digits> ok|fail\n"
// with the monotonic clock's time. The layer keeps no state: safe from any
// thread.

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace
{
// The kernel takes the request as 32 bits; a caller that holds it in a
// signed int passes it sign-extended on a 64-bit host, so only the low 32
// bits are compared.
constexpr unsigned int kWatchdogKick = 0xC028670Eu;
constexpr unsigned int kPrintRegisters = 0xCC40u;
constexpr unsigned int kPrintYeeTable = 0xCC41u;
constexpr unsigned int kLineStatus = 0x5459u;
constexpr unsigned int kTransmitterEmpty = 1u;
static_assert(TIOCSERGETLSR == kLineStatus, "line status request");
static_assert(TIOCSER_TEMT == kTransmitterEmpty, "transmitter empty bit");

const char* const kWatchdogDevice = "/dev/gpio_wtd";
const char* const kRegisterDevices[] = {"/dev/csl2", "/dev/csl3", "/dev/csl4", "/dev/csl5", "/dev/csl6"};

using IoctlFunction = int (*)(int, unsigned long, ...);

int realIoctl(int fd, unsigned long request, void* argument)
{
    static IoctlFunction next = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    if (next == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return next(fd, request, argument);
}

bool isDevice(const struct stat& opened, const char* path)
{
    struct stat named;
    return stat(path, &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

/// The driver node behind fd among the given paths, or nullptr.
const char* findDevice(int fd, const char* const* paths, size_t count)
{
    struct stat opened;
    if (fstat(fd, &opened) != 0)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        if (isDevice(opened, paths[i]))
            return paths[i];
    return nullptr;
}

/// Whether KW_PLATFORM_FAIL (device paths separated by commas) names the device.
bool isTold(const char* device)
{
    const char* list = getenv("KW_PLATFORM_FAIL");
    const size_t length = strlen(device);
    for (const char* entry = list; entry != nullptr && *entry != '\0';) {
        const char* end = strchr(entry, ',');
        const size_t entryLength = end != nullptr ? static_cast<size_t>(end - entry) : strlen(entry);
        if (entryLength == length && strncmp(entry, device, length) == 0)
            return true;
        entry = end != nullptr ? end + 1 : nullptr;
    }
    return false;
}

void record(const char* device, unsigned int request, bool failed)
{
    const char* path = getenv("KW_PLATFORM_LOG");
    if (path == nullptr || *path == '\0')
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[128];
    const int length =
        snprintf(line, sizeof line, "%lld.%06ld %s ioctl 0x%08x %s\n", static_cast<long long>(now.tv_sec),
                 static_cast<long>(now.tv_nsec / 1000), device, request, failed ? "fail" : "ok");
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (length > 0 && write(fd, line, static_cast<size_t>(length)) < 0) {
        // Nothing to report to: the program under test owns its output.
    }
    close(fd);
}

/// A driver request on a recognised node: recorded, then answered.
int answerDriver(const char* device, unsigned int request)
{
    const bool failed = isTold(device);
    record(device, request, failed);
    if (failed) {
        errno = EIO;
        return -1;
    }
    return 0;
}

/// TIOCSERGETLSR: the real answer, or the pseudo-terminal's.
int answerLineStatus(int fd, unsigned long request, void* argument)
{
    const int result = realIoctl(fd, request, argument);
    if (result == 0 || errno != ENOTTY || argument == nullptr || !isatty(fd))
        return result;
    // A pseudo-terminal hands written bytes to its peer at once; once the
    // output is drained the "transmitter" is empty.
    if (tcdrain(fd) != 0)
        return -1;
    *static_cast<unsigned int*>(argument) = kTransmitterEmpty;
    return 0;
}
} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);

    const unsigned int code = static_cast<unsigned int>(request);
    if (code == kLineStatus)
        return answerLineStatus(fd, request, argument);
    if (code == kWatchdogKick) {
        const char* device = findDevice(fd, &kWatchdogDevice, 1);
        if (device != nullptr)
            return answerDriver(device, code);
    }
    if (code == kPrintRegisters || code == kPrintYeeTable) {
        const char* device = findDevice(fd, kRegisterDevices, sizeof kRegisterDevices / sizeof kRegisterDevices[0]);
        if (device != nullptr)
            return answerDriver(device, code);
    }
    return realIoctl(fd, request, argument);
}
