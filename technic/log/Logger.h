#ifndef LOGGER_H
#define LOGGER_H

#include <string>

#include "core/MutexRecord.h"
#include "log/RotatingLogFile.h"

// A size-limited text log bound to one file, mostly used through writeOnce
// for rare events (reboot requests, thread exceptions, fatal signals).
//
// Owns its file (open only inside a write) and a bare MutexRecord that
// serialises this object's writes; nothing locks between processes. Lines
// are "YYYY-MM-DD hh:mm:ss,[title] text\n" in local time. A full file moves
// to name.1 ... name.N in turn. A line the file cannot take is dropped
// without a word; before init it is printed after "Logger is not inition,".
// Call init before other threads write.
class Logger
{
public:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    /// Stores name, maximum and backups and marks the log initialised; no file is touched.
    void init(const char* fileName, unsigned maxSizeBytes, int backups);
    /// Appends one line, rotating the file first when it is full.
    void write(const char* title, const char* text);
    std::string getFileName() const { return m_file.getFileName(); }
    /// @returns the backup name the next rotation moves the file to.
    std::string getBackupName() const { return m_file.getBackupName(); }

    /// A temporary log writes one line; its backup index starts at 0, so it
    /// always rotates into name.1.
    static void writeOnce(const char* fileName, const char* title, const char* text, unsigned maxSizeBytes,
                          int backups);

private:
    RotatingLogFile m_file{RotatingLogFile::UnknownSize::DropLine};
    MutexRecord m_mutex;
};

#endif
