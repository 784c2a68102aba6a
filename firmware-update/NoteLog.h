#ifndef NOTE_LOG_H
#define NOTE_LOG_H

#include <string>

// The update tool's note log: every note is printed on standard output and
// appended to the note file while that holds fewer than NOTE_LOG_LIMIT bytes.
// Each append opens and closes the file, so notes of several threads each
// land whole; nothing else guards the file.

inline constexpr const char NOTE_LOG_PATH[] = "/mnt/mtd/log/MCUUpdateNote.log";
inline constexpr long NOTE_LOG_LIMIT = 102400;

/// Points the note log at another file (the tests' scoped folders); call
/// before any other thread notes.
void setNoteLogPath(const std::string& path);
const std::string& getNoteLogPath();

/// Removes the note log; a missing one is no error. @returns 1 when it is gone, else 0.
int removeNoteLog();
/// Appends text to the file when it holds fewer than NOTE_LOG_LIMIT bytes
/// (or its size cannot be read). @returns 1 when written, 0 when not.
int appendToFile(const std::string& path, const std::string& text);
/// Appends text to the note log. @returns as appendToFile.
int appendNote(const std::string& text);
/// Appends text to the note log, then prints it on standard output.
void printNote(const std::string& text);
/// printNote of a printf-style text, whole, whatever its length.
void printNoteFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
