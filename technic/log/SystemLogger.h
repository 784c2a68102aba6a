#ifndef SYSTEM_LOGGER_H
#define SYSTEM_LOGGER_H

#include <string>

#include "core/KwMutex.h"
#include "log/RotatingLogFile.h"

// Where a log call was made: the caller's source name and line.
struct SourceLocation
{
    const char* m_pFile;
    int m_nLine;
};

// The one process-wide log, which a program initialises once with its file,
// size in KB and number of backups, and then writes through from anywhere;
// each text gets ",in <source>,line <n>" appended.
//
// Owns its file (open only inside a write) and a KwMutex that serialises all
// writers of the process; nothing locks between processes (the integrity tool
// shares its log with the camera's server). A line whose file size cannot be
// read is written without rotating. Before init every line is printed after
// "Logger is not inition," instead. Call init before other threads write.
class SystemLogger
{
public:
    SystemLogger(const SystemLogger&) = delete;
    SystemLogger& operator=(const SystemLogger&) = delete;

    /// The process-wide log, uninitialised until init.
    static SystemLogger& instance();
    /// Sets the file, maximum (maxSizeKB * 1024 bytes) and backups; the
    /// backup index is kept. @returns 1.
    static int init(const char* fileName, unsigned maxSizeKB, int backups);
    /// Writes text + ",in " + sourceFile + ",line " + line under the module as title.
    static void log(const char* module, const char* text, const char* sourceFile, int line);
    /// Formats at most 1023 characters and logs them as log does; an empty
    /// result gives "too many message, cannot print". A newline that ends the
    /// whole text is removed unless it is the only character. where must not be null.
    static void logFormat(const SourceLocation* where, const char* module, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    /// Appends one line, rotating the file first when it is full.
    void write(const char* title, const char* text);
    std::string getFileName() const { return m_file.getFileName(); }
    /// @returns the backup name the next rotation moves the file to.
    std::string getBackupName() const { return m_file.getBackupName(); }

private:
    SystemLogger() = default;

    RotatingLogFile m_file{RotatingLogFile::UnknownSize::WriteLine};
    KwMutex m_mutex;
};

#endif
