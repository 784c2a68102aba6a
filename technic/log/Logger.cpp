/*
 * Logger passes its settings and lines to RotatingLogFile, formats each line before taking its
 * mutex, and holds the mutex only around the append.
 */
#include "log/Logger.h"

#include "core/MutexRecordGuard.h"

void Logger::init(const char* fileName, unsigned maxSizeBytes, int backups)
{
    m_file.configure(fileName, maxSizeBytes, backups);
}

void Logger::write(const char* title, const char* text)
{
    const std::string line = RotatingLogFile::formatLine(title, text);
    if (!m_file.isInitialized()) {
        RotatingLogFile::reportNotInitialized(line);
        return;
    }
    // m_file's single handle and backup index are shared by every writer of this object, so
    // concurrent appends must not interleave.
    MutexRecordGuard guard(m_mutex);
    m_file.append(line);
}

void Logger::writeOnce(const char* fileName, const char* title, const char* text, unsigned maxSizeBytes, int backups)
{
    Logger logger;
    logger.init(fileName, maxSizeBytes, backups);
    logger.write(title, text);
}
