/*
 * Implements FileLock with fcntl record locks on byte 0, using the two flock requests the
 * constructor builds once. lock waits with F_SETLKW; after an EINTR it prints a diagnostic, calls
 * sleepFor with one second, and asks again. Any other error, in lock or unlock, goes to fail,
 * which prints the text and throws it.
 */
#include "io/FileLock.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "core/PrintSwitch.h"
#include "io/time_util.h"

namespace
{
// Every user locks byte 0 only, so the lock stands for the whole file.
struct flock firstByte(short type)
{
    struct flock request{};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 1;
    return request;
}

void printDiagnostic(const char* text)
{
    if (kwShouldPrint())
        puts(text);
}
} // namespace

// MODE_READ gives F_RDLCK, so readers share the byte; every other mode value gives F_WRLCK, which
// is exclusive.
FileLock::FileLock(int descriptor, int mode)
    : m_nDescriptor(descriptor), m_nMode(mode),
      m_lockRequest(firstByte(mode == MODE_READ ? F_RDLCK : F_WRLCK)), m_unlockRequest(firstByte(F_UNLCK))
{
}

int FileLock::lock(const char* file, int line)
{
    while (fcntl(m_nDescriptor, F_SETLKW, &m_lockRequest) == -1) {
        const int error = errno;
        if (error != EINTR)
            fail("lock", error, file, line);
        printDiagnostic("lock wait");
        sleepFor(TimeValue(1, 0));
    }
    return 0;
}

int FileLock::unlock(const char* file, int line)
{
    // An EINTR here is not retried, unlike in lock; it throws.
    if (fcntl(m_nDescriptor, F_SETLKW, &m_unlockRequest) == -1)
        fail("unlock", errno, file, line);
    return 0;
}

void FileLock::fail(const char* operation, int error, const char* file, int line) const
{
    // Both texts say "lock at line", the unlock one too.
    char text[256] = {};
    // snprintf cuts the text at 255 bytes, so a long file name is shortened, never written past
    // the buffer.
    snprintf(text, sizeof text, "FileLock(0x%x) %s error,errno=%d,lock at line %d of %s ",
             static_cast<unsigned>(m_nDescriptor), operation, error, line, file);
    printDiagnostic(text);
    throw std::runtime_error(text);
}
