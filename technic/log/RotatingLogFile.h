#ifndef ROTATING_LOG_FILE_H
#define ROTATING_LOG_FILE_H

#include <atomic>
#include <cstdint>
#include <string>

#include "io/File.h"

// The file part shared by Logger and SystemLogger: one text log that is moved
// to a numbered backup (name.1 ... name.N, cycling) once it has reached its
// maximum size, checked before each line. Every line opens the file for
// appending, writes, flushes and closes it, so several processes can append
// to one log; nothing locks between processes. The rotation is
// SignalSafeLog::moveToBackup, the one the signal handler's logs use too: it
// moves a file on only when it is still the file found full, so two
// processes rotating at once never throw away a whole log.
//
// Not guarded: the owning log serialises configure and append with its lock.
// Nothing throws; a line that cannot be written is dropped without a word.
class RotatingLogFile
{
public:
    static constexpr uint32_t INITIALIZED_MARKER = 0x99887766;

    /// What a line does when the size of the open file cannot be read.
    enum class UnknownSize
    {
        DropLine,
        WriteLine,
    };

    explicit RotatingLogFile(UnknownSize whenSizeUnknown) : m_eWhenSizeUnknown(whenSizeUnknown) {}

    /// Sets name, maximum and backups (below 1 counts as 1); the backup index
    /// is kept. Marks the log initialised.
    void configure(const char* fileName, uint32_t maxSizeBytes, int backups);
    bool isInitialized() const { return m_nMarker.load(std::memory_order_acquire) == INITIALIZED_MARKER; }
    std::string getFileName() const { return m_strFileName; }
    /// @returns the name, ".", and the current backup index + 1.
    std::string getBackupName() const;

    /// Opens the file for appending, rotates it when full, writes the line,
    /// flushes and closes it again.
    void append(const std::string& line);
    /// With the file open: moves it to the backup name when it has reached
    /// the maximum, and reopens it empty. The backup index moves on only when
    /// the file did become the backup.
    /// @returns 1 when the line may be written; 0 when the reopen failed, or
    /// the size is unknown and lines are dropped then.
    int rotateIfFull();

    /// @returns the local time "%04d-%02d-%02d %02d:%02d:%02d", then ",[",
    /// the title, "] ", the text and "\n".
    static std::string formatLine(const char* title, const char* text);
    /// Prints "Logger is not inition," and the line (where the print switch allows).
    static void reportNotInitialized(const std::string& line);

private:
    int reopen();

    File m_file;
    std::string m_strFileName;
    int m_nBackups = 0;
    uint32_t m_nMaxSize = 0;
    int m_nBackupIndex = 0;
    // Read before the owner's lock is taken, so it is atomic.
    std::atomic<uint32_t> m_nMarker{0};
    UnknownSize m_eWhenSizeUnknown;
};

#endif
