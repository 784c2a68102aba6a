#ifndef SIGNAL_SAFE_LOG_H
#define SIGNAL_SAFE_LOG_H

#include <cstdint>
#include <initializer_list>

#include "log/SignalSafeText.h"

// The lines a signal handler writes: the line format and the one-shot
// rotation of Logger::writeOnce, with async-signal-safe calls only (open,
// fstat, stat, link, unlink, rename, read, write, close, clock_gettime and
// the gettid system call): no lock, no allocation, no stdio, so a signal that interrupts a thread inside
// any of those cannot hang the handler. The local time comes from the time
// zone offset that prepareClock took outside the handler (UTC until it has
// run); a change to or from summer time after that is not seen.
//
// The rotation itself (moveToBackup) is the one every log uses, Logger and
// SystemLogger included, so that a log rotated by two processes at once, or
// from a handler and a thread, never loses a whole file.
//
// Texts are written whole, however long: a line of up to 1024 bytes goes out
// in one write, so that lines of several writers do not mix; a longer one in
// several. Nothing throws and nothing is reported: a line that cannot be
// written is dropped. Any thread may call, signal handlers included (except
// prepareClock).
class SignalSafeLog
{
public:
    /// Takes the local time zone's offset from UTC now. Not for signal handlers.
    static void prepareClock();
    /// Appends "YYYY-MM-DD hh:mm:ss,[title] text\n" to the file; a file of
    /// maxSizeBytes or more is first moved to name.1, replacing it.
    static void writeOnce(const char* fileName, const char* title, const char* text, uint32_t maxSizeBytes)
    {
        writeOnce(fileName, title, {text}, maxSizeBytes);
    }
    /// The same for a text given in pieces (null pieces are empty).
    static void writeOnce(const char* fileName, const char* title, std::initializer_list<const char*> text,
                          uint32_t maxSizeBytes);
    /// Writes the text and "\n" to standard output, as puts does.
    static void print(const char* text) { print({text}); }
    /// The same for a text given in pieces.
    static void print(std::initializer_list<const char*> text);

    /// Moves the log open on fd, found full, to "<fileName>.<backupNumber>",
    /// replacing that backup in one step; the descriptor stays open. The file
    /// is first taken aside under a temporary name of this thread's own, which
    /// always fits where the log's name fits, and moves on only when it is
    /// still the file open on fd: a log that another process has rotated
    /// meanwhile, or one that cannot move on, gets its name back (or, when a
    /// newer log has the name by then, its lines go to the end of that one).
    /// @returns true when the file is now the backup; false when it was not
    /// moved (rotated by someone else, or a step failed).
    static bool moveToBackup(int fd, const char* fileName, int backupNumber);

    /// @returns the wall-clock time now, in seconds since 1970, shifted by the local offset.
    static int64_t localSecondsNow();
    /// Appends the time, in seconds since 1970, as "%04d-%02d-%02d %02d:%02d:%02d".
    static void addTimeStamp(SignalSafeText& text, int64_t seconds);
};

#endif
