#include "log/RotatingLogFile.h"

#include <cstdio>

#include "core/PrintSwitch.h"
#include "io/time_util.h"
#include "log/SignalSafeLog.h"

void RotatingLogFile::configure(const char* fileName, uint32_t maxSizeBytes, int backups)
{
    m_strFileName = fileName != nullptr ? fileName : "";
    m_nMaxSize = maxSizeBytes;
    // The index is taken modulo the backups: fewer than one would divide by zero.
    m_nBackups = backups < 1 ? 1 : backups;
    m_nMarker.store(INITIALIZED_MARKER, std::memory_order_release);
}

std::string RotatingLogFile::getBackupName() const
{
    return m_strFileName + "." + std::to_string(m_nBackupIndex + 1);
}

void RotatingLogFile::append(const std::string& line)
{
    if (reopen() == 0)
        return;
    if (rotateIfFull() != 0) {
        m_file.write(line.data(), static_cast<int>(line.size()));
        m_file.flush();
    }
    m_file.close();
}

int RotatingLogFile::rotateIfFull()
{
    const int64_t size = m_file.getSize();
    if (size < 0)
        return m_eWhenSizeUnknown == UnknownSize::WriteLine ? 1 : 0;
    if (size < static_cast<int64_t>(m_nMaxSize))
        return 1;
    // A rotation that did not happen (another process made it, or a step
    // failed and the file kept its name) leaves the index where it is.
    const bool moved = SignalSafeLog::moveToBackup(fileno(m_file.getHandle()), m_strFileName.c_str(),
                                                   m_nBackupIndex + 1);
    m_file.close();
    if (reopen() == 0)
        return 0;
    if (moved)
        m_nBackupIndex = (m_nBackupIndex + 1) % m_nBackups;
    return 1;
}

int RotatingLogFile::reopen()
{
    return m_file.open(m_strFileName.c_str(), File::WRITE | File::CREATE);
}

std::string RotatingLogFile::formatLine(const char* title, const char* text)
{
    std::string line = getCurrentTimeString(TIME_STYLE_YMD);
    line += ",[";
    line += title != nullptr ? title : "";
    line += "] ";
    line += text != nullptr ? text : "";
    line += "\n";
    return line;
}

void RotatingLogFile::reportNotInitialized(const std::string& line)
{
    if (kwShouldPrint())
        printf("Logger is not inition,%s", line.c_str());
}
