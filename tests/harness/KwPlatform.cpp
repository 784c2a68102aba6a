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
// with the monotonic clock's time.
//
// File calls, for tests of what a failing step leaves behind: an entry
// "<call>:<path>" in KW_PLATFORM_FAIL makes that call fail with EIO, doing
// nothing, for a file whose path begins with <path> (a folder with its
// trailing slash takes all its files). The calls are write, fwrite, fflush,
// fsync, fchmod, fchown, read (the file open on the descriptor or stream, by
// its absolute path), rename and link (either path, as the caller gives it).
// A read fails as a medium error part-way through the file does: the read
// from the file's start goes through, every read after it fails.
// Only calls made through these names are seen: libc's stdio writes a
// stream's buffer with internal calls, so a stream's writes fail with fwrite
// (nothing is taken) or fflush (the buffer stays, the stream's error flag is
// not set), and a stream's reads are not seen. Entries "<call>:<path>" in
// KW_PLATFORM_HOLD, with a descriptor in KW_PLATFORM_HOLD_FD (a socket or
// pipe end), hold such a call instead: one byte goes out on the descriptor,
// and the call goes on once one byte comes back (or the descriptor ends), so
// a test can do its part exactly then.
//
// Opens, for tests of what a program must never open: an entry
// "open:<path>" in KW_PLATFORM_TRACE records each open(2) of a path that
// begins with <path>, as the program names it, before the open is made:
//   "<sec>.<usec> <path> open\n"
// in the same log. The same entry in KW_PLATFORM_HOLD holds such an open,
// before it is made, as the file calls above are held (so a test can change
// what the name stands for just then); an open is never made to fail. Opens
// that libc makes inside fopen are not seen.
//
// Name limits, for tests of file systems whose limit differs from the
// host's: an entry "<bytes>:<path>" in KW_PLATFORM_NAME_MAX makes
// pathconf(_PC_NAME_MAX) answer <bytes> for a path that begins with <path>,
// as the file system there would report it (254 on JFFS2, 1530 on vfat).
//
// The layer keeps no state and makes async-signal-safe calls only in the
// file calls (a signal handler's write passes through here): safe from any
// thread.

#include <dlfcn.h>
#include <limits.h>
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

#include <atomic>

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

// The next definition of a libc function after this layer's, looked up once.
template <typename Function>
Function nextFunction(std::atomic<void*>& slot, const char* name)
{
    void* next = slot.load(std::memory_order_acquire);
    if (next == nullptr) {
        next = dlsym(RTLD_NEXT, name);
        slot.store(next, std::memory_order_release);
    }
    return reinterpret_cast<Function>(next);
}

// open as the program's headers name it: open64 on a 32-bit build with
// 64-bit file offsets, open elsewhere.
constexpr const char* kOpenSymbol = sizeof(off_t) > sizeof(long) ? "open64" : "open";
using OpenFunction = int (*)(const char*, int, ...);
std::atomic<void*> s_next_open{nullptr};

OpenFunction nextOpen()
{
    return nextFunction<OpenFunction>(s_next_open, kOpenSymbol);
}

int openLog(const char* path)
{
    return nextOpen()(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

/// Appends one record, "<sec>.<usec> <what>\n", to KW_PLATFORM_LOG.
void appendRecord(const char* what)
{
    const char* path = getenv("KW_PLATFORM_LOG");
    if (path == nullptr || *path == '\0')
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[PATH_MAX + 64];
    const int length = snprintf(line, sizeof line, "%lld.%06ld %s\n", static_cast<long long>(now.tv_sec),
                                static_cast<long>(now.tv_nsec / 1000), what);
    const int fd = openLog(path);
    if (fd < 0)
        return;
    if (length > 0 && static_cast<size_t>(length) < sizeof line && write(fd, line, static_cast<size_t>(length)) < 0) {
        // Nothing to report to: the program under test owns its output.
    }
    close(fd);
}

void record(const char* device, unsigned int request, bool failed)
{
    char what[PATH_MAX + 32];
    snprintf(what, sizeof what, "%s ioctl 0x%08x %s", device, request, failed ? "fail" : "ok");
    appendRecord(what);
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

#define KW_NEXT(name) nextFunction<decltype(&::name)>(s_next_##name, #name)
std::atomic<void*> s_next_read{nullptr};
std::atomic<void*> s_next_write{nullptr};
std::atomic<void*> s_next_fwrite{nullptr};
std::atomic<void*> s_next_fflush{nullptr};
std::atomic<void*> s_next_fsync{nullptr};
std::atomic<void*> s_next_fchmod{nullptr};
std::atomic<void*> s_next_fchown{nullptr};
std::atomic<void*> s_next_rename{nullptr};
std::atomic<void*> s_next_link{nullptr};
std::atomic<void*> s_next_pathconf{nullptr};

// Looked up before main, so that a signal handler's first write finds them.
__attribute__((constructor)) void lookUpFileCalls()
{
    (void)nextOpen();
    (void)KW_NEXT(read);
    (void)KW_NEXT(write);
    (void)KW_NEXT(fwrite);
    (void)KW_NEXT(fflush);
    (void)KW_NEXT(fsync);
    (void)KW_NEXT(fchmod);
    (void)KW_NEXT(fchown);
    (void)KW_NEXT(rename);
    (void)KW_NEXT(link);
}

/// The first entry "<key>:<path>" of a list of them, separated by commas,
/// whose key the predicate takes (keyTaken(key, keyLength)) and whose path
/// begins the given path. @returns the entry, or null when there is none.
template <typename KeyTaken>
const char* findEntry(const char* list, const char* path, const KeyTaken& keyTaken)
{
    if (list == nullptr || path == nullptr)
        return nullptr;
    for (const char* entry = list; *entry != '\0';) {
        const char* end = strchr(entry, ',');
        const size_t entryLength = end != nullptr ? static_cast<size_t>(end - entry) : strlen(entry);
        const char* colon = static_cast<const char*>(memchr(entry, ':', entryLength));
        if (colon != nullptr && colon + 1 < entry + entryLength && keyTaken(entry, static_cast<size_t>(colon - entry)) &&
            strncmp(path, colon + 1, static_cast<size_t>(entry + entryLength - colon - 1)) == 0)
            return entry;
        if (end == nullptr)
            break;
        entry = end + 1;
    }
    return nullptr;
}

/// Whether a list of "<call>:<path>" entries, separated by commas, names the
/// call for a path that begins with the entry's path.
bool listNames(const char* list, const char* call, const char* path)
{
    const size_t callLength = strlen(call);
    return findEntry(list, path, [call, callLength](const char* key, size_t keyLength) {
               return keyLength == callLength && strncmp(key, call, callLength) == 0;
           }) != nullptr;
}

/// The name limit that KW_PLATFORM_NAME_MAX tells for the path: its first
/// entry "<bytes>:<path>" whose path begins the given one. @returns false when none does.
bool toldNameMax(const char* path, long& bytes)
{
    const char* entry = findEntry(getenv("KW_PLATFORM_NAME_MAX"), path,
                                  [](const char*, size_t keyLength) { return keyLength > 0; });
    if (entry == nullptr)
        return false;
    bytes = strtol(entry, nullptr, 10);
    return true;
}

/// Whether the list has an entry for the call at all (so that the path need be looked up).
bool listHasCall(const char* list, const char* call)
{
    const size_t callLength = strlen(call);
    for (const char* at = list; at != nullptr && (at = strstr(at, call)) != nullptr; at += callLength) {
        if ((at == list || at[-1] == ',') && at[callLength] == ':')
            return true;
    }
    return false;
}

/// The absolute path of the file open on the descriptor; false when unknown.
bool pathOf(int fd, char (&path)[PATH_MAX])
{
    char link[32] = "/proc/self/fd/";
    char digits[16];
    int count = 0;
    unsigned value = static_cast<unsigned>(fd);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    size_t length = strlen(link);
    while (count > 0)
        link[length++] = digits[--count];
    link[length] = '\0';
    const ssize_t size = readlink(link, path, sizeof path - 1);
    if (size < 0)
        return false;
    path[size] = '\0';
    return true;
}

/// One byte out on KW_PLATFORM_HOLD_FD, then waits for one back.
void hold()
{
    const char* text = getenv("KW_PLATFORM_HOLD_FD");
    int fd = 0;
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text)
        fd = fd * 10 + (*text - '0');
    char byte = 'h';
    if (KW_NEXT(write)(fd, &byte, 1) == 1) {
        while (KW_NEXT(read)(fd, &byte, 1) < 0 && errno == EINTR) {
        }
    }
}

/// Before a file call on up to two paths: holds it when told to. @returns
/// true, with errno EIO, when it must fail; errno is kept otherwise.
bool interceptPaths(const char* call, const char* path, const char* otherPath)
{
    const int savedErrno = errno;
    const char* holding = getenv("KW_PLATFORM_HOLD");
    if (listNames(holding, call, path) || listNames(holding, call, otherPath))
        hold();
    const char* failing = getenv("KW_PLATFORM_FAIL");
    const bool fails = listNames(failing, call, path) || listNames(failing, call, otherPath);
    errno = fails ? EIO : savedErrno;
    return fails;
}

/// The same for a call on the file open on a descriptor.
bool interceptDescriptor(const char* call, int fd)
{
    if (!listHasCall(getenv("KW_PLATFORM_FAIL"), call) && !listHasCall(getenv("KW_PLATFORM_HOLD"), call))
        return false;
    const int savedErrno = errno;
    char path[PATH_MAX];
    const bool known = pathOf(fd, path);
    errno = savedErrno;
    return known && interceptPaths(call, path, nullptr);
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

extern "C" ssize_t read(int fd, void* buffer, size_t count)
{
    const int savedErrno = errno;
    // Only reads past the file's start fail.
    if (interceptDescriptor("read", fd) && lseek(fd, 0, SEEK_CUR) > 0) {
        errno = EIO;
        return -1;
    }
    errno = savedErrno;
    return KW_NEXT(read)(fd, buffer, count);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count)
{
    if (interceptDescriptor("write", fd))
        return -1;
    return KW_NEXT(write)(fd, buffer, count);
}

extern "C" size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
    if (interceptDescriptor("fwrite", fileno(stream)))
        return 0;
    return KW_NEXT(fwrite)(buffer, size, count, stream);
}

extern "C" int fflush(FILE* stream)
{
    if (stream != nullptr && interceptDescriptor("fflush", fileno(stream)))
        return EOF;
    return KW_NEXT(fflush)(stream);
}

extern "C" int fsync(int fd)
{
    if (interceptDescriptor("fsync", fd))
        return -1;
    return KW_NEXT(fsync)(fd);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    if (interceptDescriptor("fchmod", fd))
        return -1;
    return KW_NEXT(fchmod)(fd, mode);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    if (interceptDescriptor("fchown", fd))
        return -1;
    return KW_NEXT(fchown)(fd, owner, group);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (interceptPaths("rename", from, to))
        return -1;
    return KW_NEXT(rename)(from, to);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    if (interceptPaths("link", from, to))
        return -1;
    return KW_NEXT(link)(from, to);
}

extern "C" long pathconf(const char* path, int name) noexcept
{
    long bytes = 0;
    if (name == _PC_NAME_MAX && toldNameMax(path, bytes))
        return bytes;
    return KW_NEXT(pathconf)(path, name);
}

extern "C" int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    // As libc's own open: a mode follows only when the file may be created.
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    const int savedErrno = errno;
    if (listNames(getenv("KW_PLATFORM_TRACE"), "open", path)) {
        char what[PATH_MAX + 8];
        snprintf(what, sizeof what, "%s open", path);
        appendRecord(what);
    }
    if (listNames(getenv("KW_PLATFORM_HOLD"), "open", path))
        hold();
    errno = savedErrno;
    return nextOpen()(path, flags, mode);
}
