#ifndef SIGNAL_SAFE_LOG_H
#define SIGNAL_SAFE_LOG_H

#include <cstdint>

#include "SignalSafeText.h"

// The lines a signal handler writes: the line format and the one-shot
// rotation of Logger::writeOnce, with async-signal-safe calls only (open,
// fstat, unlink, rename, write, close, clock_gettime): no lock, no
// allocation, no stdio, so a signal that interrupts a thread inside any of
// those cannot hang the handler. The local time comes from the time zone
// offset that prepareClock took outside the handler (UTC until it has run); a
// change to or from summer time after that is not seen.
//
// Nothing throws and nothing is reported: a line that cannot be written is
// dropped. Any thread may call, signal handlers included (except prepareClock).
class SignalSafeLog
{
public:
    /// Takes the local time zone's offset from UTC now. Not for signal handlers.
    static void prepareClock();
    /// Appends "YYYY-MM-DD hh:mm:ss,[title] text\n" to the file; a file of
    /// maxSizeBytes or more is first moved to name.1, replacing it.
    static void writeOnce(const char* fileName, const char* title, const char* text, uint32_t maxSizeBytes);
    /// Writes the text and "\n" to standard output, as puts does.
    static void print(const char* text);

    /// @returns the wall-clock time now, in seconds since 1970, shifted by the local offset.
    static int64_t localSecondsNow();
    /// Appends the time, in seconds since 1970, as "%04d-%02d-%02d %02d:%02d:%02d".
    static void addTimeStamp(SignalSafeText& text, int64_t seconds);
};

#endif
