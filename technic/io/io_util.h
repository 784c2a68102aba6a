#ifndef IO_UTIL_H
#define IO_UTIL_H

#include <cstddef>

// Writing a whole buffer to a descriptor: the one loop that every writer of
// the framework and its programs goes through (serial ports, the XMODEM
// sender, the signal-safe log lines, the command-service socket). And the
// one open of a file that is read whole (configuration texts, firmware
// images, files to digest), which reaches regular files only.
//
// A write that takes only part of the buffer is followed by another for the
// rest; one that a signal interrupts (EINTR) is repeated, unless the caller
// asks the interruption to end the loop; the first write that fails
// otherwise, or writes nothing, ends it. Only write and send are called: the
// functions are async-signal-safe and keep no state, so signal handlers and
// any thread may call them.

/// What a write that a signal interrupts does to the loop: Retry writes on;
/// Stop ends the loop there, so that a signal can give up a write that blocks.
enum class OnInterrupt
{
    Retry,
    Stop,
};

/// Writes size bytes from data to fd. written, when given, receives the
/// number of bytes written. @returns true when all size bytes were written;
/// false when a write failed (errno tells why) or wrote nothing.
bool writeAll(int fd, const void* data, size_t size, size_t* written = nullptr,
              OnInterrupt onInterrupt = OnInterrupt::Retry);

/// The same with send(..., MSG_NOSIGNAL) on a connected socket: a peer that
/// has closed its end fails the send with EPIPE instead of raising SIGPIPE.
bool sendAll(int fd, const void* data, size_t size, size_t* written = nullptr,
             OnInterrupt onInterrupt = OnInterrupt::Retry);

/// Opens a regular file for reading, in blocking mode and closed on exec.
/// The name is looked at before it is opened, so a device is never opened
/// (opening some starts them: a watchdog, a serial line); the open does not
/// wait, as a FIFO would wait for a writer, and the descriptor is checked
/// again in case the name was changed in between.
/// @returns the descriptor, or -1 for anything but a regular file that opens.
int openRegularForReading(const char* path);

#endif
