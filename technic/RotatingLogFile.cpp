#include "RotatingLogFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "Platform.h"
#include "PrintSwitch.h"
#include "time_util.h"

namespace
{
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Appends the whole of one file to another (created when missing).
bool appendFile(const std::string& from, const std::string& to)
{
    File source;
    if (source.open(from.c_str(), File::READ) == 0)
        return false;
    std::string content;
    char buffer[4096];
    int count = 0;
    while ((count = source.read(buffer, static_cast<int>(sizeof buffer))) > 0)
        content.append(buffer, static_cast<size_t>(count));
    if (count < 0)
        return false;
    File target;
    const int size = static_cast<int>(content.size());
    return target.open(to.c_str(), File::WRITE | File::CREATE) != 0 && target.write(content.data(), size) == size &&
           target.flush() != 0 && target.close() != 0;
}
} // namespace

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
    const bool moved = moveToBackup();
    m_file.close();
    if (reopen() == 0)
        return 0;
    if (moved)
        m_nBackupIndex = (m_nBackupIndex + 1) % m_nBackups;
    return 1;
}

bool RotatingLogFile::moveToBackup()
{
    // Another process (the camera's server shares its log) may rotate the
    // same file at the same moment, and then begin a new one. So the file
    // under the name is first taken aside under a name of this thread's own,
    // and only when it is the one measured full does it become the backup,
    // by a rename that replaces the older backup in one step. Removing the
    // backup first, or moving whatever has the name by then, could each
    // throw away a whole log the other process had just rotated. The stream
    // stays open throughout, so no other file can get its inode number.
    struct stat measured{};
    if (fstat(fileno(m_file.getHandle()), &measured) != 0)
        return false;
    const std::string taken = m_strFileName + ".rotating." + std::to_string(kwGettid());
    if (rename(m_strFileName.c_str(), taken.c_str()) != 0)
        return false; // already rotated by someone else, or not movable
    struct stat takenStatus{};
    if (stat(taken.c_str(), &takenStatus) != 0 || !sameFile(measured, takenStatus)) {
        putBack(taken); // a newer log, begun after another rotation
        return false;
    }
    if (rename(taken.c_str(), getBackupName().c_str()) != 0)
        putBack(taken);
    return true;
}

void RotatingLogFile::putBack(const std::string& taken)
{
    // Nobody has begun a new file yet: the log gets its name back as it was,
    // also for writers that have it open.
    if (link(taken.c_str(), m_strFileName.c_str()) == 0) {
        unlink(taken.c_str());
        return;
    }
    // Otherwise its lines go to the end of the newer file. A file that cannot
    // be copied stays under the name taken rather than be lost.
    if (appendFile(taken, m_strFileName))
        unlink(taken.c_str());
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
