#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScopedTempDir.h"

// What the fuzz targets share. A target reports a finding by aborting:
// libFuzzer then keeps the input as a crash, and a replay of it fails.
// One thread per process, as libFuzzer and the replay driver run a target.

/// Prints the broken expectation and where it was checked, then aborts.
[[noreturn]] inline void fuzzFinding(const char* what, const char* file, int line)
{
    fprintf(stderr, "fuzz finding at %s:%d: %s\n", file, line, what);
    fflush(stderr);
    abort();
}

/// A finding unless the condition holds.
#define KW_FUZZ_CHECK(condition)                                   \
    do {                                                           \
        if (!(condition))                                          \
            fuzzFinding(#condition, __FILE__, __LINE__);           \
    } while (0)

/// Prints a text with every byte outside printable ASCII as \xHH.
inline void printEscaped(const char* label, const std::string& text)
{
    fprintf(stderr, "%s (%zu bytes): ", label, text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            fputc(byte, stderr);
        else
            fprintf(stderr, "\\x%02X", byte);
    }
    fputc('\n', stderr);
}

/// A finding unless the two texts are equal; both are shown.
#define KW_FUZZ_CHECK_EQUAL(expected, actual)                                \
    do {                                                                     \
        const std::string fuzzExpected = (expected);                         \
        const std::string fuzzActual = (actual);                             \
        if (fuzzExpected != fuzzActual) {                                    \
            printEscaped(#expected, fuzzExpected);                           \
            printEscaped(#actual, fuzzActual);                               \
            fuzzFinding(#expected " == " #actual, __FILE__, __LINE__);       \
        }                                                                    \
    } while (0)

/// The process's scratch folder for the files a target reads and writes;
/// removed when the process ends normally.
inline const ScopedTempDir& fuzzScratch()
{
    static const ScopedTempDir folder;
    return folder;
}

/// The input as bytes.
inline std::string fuzzBytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

/// Sends standard output to /dev/null: the parsers' progress prints would
/// bury libFuzzer's reports (which go to standard error). Targets call it for
/// every input; the stream is reopened on the first call only.
inline void silenceStandardOutput()
{
    static const bool silenced = freopen("/dev/null", "w", stdout) != nullptr;
    if (!silenced)
        fuzzFinding("standard output cannot be silenced", __FILE__, __LINE__);
}

#endif
