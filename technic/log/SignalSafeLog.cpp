#include "log/SignalSafeLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/Platform.h"
#include "io/AtomicFileWriter.h"
#include "io/io_util.h"

namespace
{
constexpr int64_t SECONDS_PER_DAY = 86400;
// A line up to this size goes out in one write.
constexpr size_t LINE_BUFFER_BYTES = 1024;
// Bytes a put-back copies at once.
constexpr size_t COPY_CHUNK_BYTES = 4096;

// Seconds east of UTC; read by handlers, so a lock-free word.
std::atomic<long> g_nZoneOffset{0};
// Tells apart the rotations of one thread, a handler's among them.
std::atomic<unsigned long> g_nRotations{0};

int openForAppend(const char* fileName)
{
    return open(fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// One open descriptor, closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_nFd(fd) {}
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_nFd; }
    bool isOpen() const { return m_nFd >= 0; }
    /// Closes the descriptor held and takes fd. @returns whether that close succeeded.
    bool reset(int fd)
    {
        const bool closed = m_nFd < 0 || close(m_nFd) == 0;
        m_nFd = fd;
        return closed;
    }

private:
    int m_nFd;
};

// Gathers a text in a fixed buffer and writes it whole: a text that fits the
// buffer in one write, a longer one in buffer-sized writes.
class BufferedOutput
{
public:
    explicit BufferedOutput(int fd) : m_nFd(fd) {}
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    BufferedOutput& add(const char* text)
    {
        for (; text != nullptr && *text != '\0'; ++text) {
            if (m_nUsed == sizeof m_szBuffer)
                flush();
            m_szBuffer[m_nUsed++] = *text;
        }
        return *this;
    }
    /// @returns whether everything went out.
    bool finish()
    {
        flush();
        return m_bWritten;
    }

private:
    void flush()
    {
        if (m_bWritten && m_nUsed > 0)
            m_bWritten = writeAll(m_nFd, m_szBuffer, m_nUsed);
        m_nUsed = 0;
    }

    int m_nFd;
    char m_szBuffer[LINE_BUFFER_BYTES];
    size_t m_nUsed = 0;
    bool m_bWritten = true;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "<folder>/<name>.rotating.<thread id>.<count>" beside the log. Where the log's
// own name leaves no room for the suffix, only as much of it is kept as
// keptNameLength allows.
// @returns false when the name does not fit a path.
bool makeTakenName(const char* fileName, SignalSafePath& taken)
{
    SignalSafeText suffix;
    suffix.add(".rotating.").addDecimal(kwGettid()).add(".");
    suffix.addPadded(g_nRotations.fetch_add(1, std::memory_order_relaxed), 1);
    const char* slash = strrchr(fileName, '/');
    const char* name = slash != nullptr ? slash + 1 : fileName;
    const size_t kept = keptNameLength(strlen(name), suffix.size());
    taken.addPrefix(fileName, static_cast<size_t>(name - fileName)).addPrefix(name, kept).add(suffix.c_str());
    return !taken.isCut();
}

// Appends the whole of one file to another (created when missing).
bool appendFile(const char* from, const char* to)
{
    Descriptor source(open(from, O_RDONLY | O_CLOEXEC));
    Descriptor target(source.isOpen() ? openForAppend(to) : -1);
    bool copied = target.isOpen();
    char chunk[COPY_CHUNK_BYTES];
    while (copied) {
        const ssize_t count = read(source.fd(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            copied = count == 0;
            break;
        }
        copied = writeAll(target.fd(), chunk, static_cast<size_t>(count));
    }
    // A write the file system defers can still fail at the close.
    return target.reset(-1) && copied;
}

// Returns a file taken aside to the log's name, or else appends its lines there.
void putBack(const char* taken, const char* fileName)
{
    // Nobody has begun a new file yet: the log gets its name back as it was,
    // also for writers that have it open.
    if (link(taken, fileName) == 0) {
        unlink(taken);
        return;
    }
    // Otherwise its lines go to the end of the newer file (in pieces: a line
    // another process appends meanwhile may come between them). A file that
    // cannot be copied stays under the name taken rather than be lost.
    if (appendFile(taken, fileName))
        unlink(taken);
}

// With the log open on log: a full file is moved to name.1 and a new one
// opened in its place. @returns false when the size cannot be read (the line
// is dropped, as Logger does) or the reopen failed.
bool rotateIfFull(Descriptor& log, const char* fileName, uint32_t maxSizeBytes)
{
    struct stat status;
    if (fstat(log.fd(), &status) != 0)
        return false;
    if (static_cast<uint64_t>(status.st_size) < maxSizeBytes)
        return true;
    SignalSafeLog::moveToBackup(log.fd(), fileName, 1);
    log.reset(openForAppend(fileName));
    return log.isOpen();
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}
} // namespace

void SignalSafeLog::prepareClock()
{
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr)
        g_nZoneOffset.store(local.tm_gmtoff, std::memory_order_relaxed);
}

int64_t SignalSafeLog::localSecondsNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) + g_nZoneOffset.load(std::memory_order_relaxed);
}

void SignalSafeLog::addTimeStamp(SignalSafeText& text, int64_t seconds)
{
    int64_t days = seconds / SECONDS_PER_DAY;
    int64_t secondOfDay = seconds % SECONDS_PER_DAY;
    if (secondOfDay < 0) {
        secondOfDay += SECONDS_PER_DAY;
        --days;
    }
    int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days, year, month, day);
    text.addPadded(static_cast<unsigned long>(year), 4).add("-").addPadded(month, 2).add("-").addPadded(day, 2);
    text.add(" ").addPadded(static_cast<unsigned long>(secondOfDay / 3600), 2);
    text.add(":").addPadded(static_cast<unsigned long>(secondOfDay / 60 % 60), 2);
    text.add(":").addPadded(static_cast<unsigned long>(secondOfDay % 60), 2);
}

void SignalSafeLog::writeOnce(const char* fileName, const char* title, std::initializer_list<const char*> text,
                              uint32_t maxSizeBytes)
{
    SignalSafeText stamp;
    addTimeStamp(stamp, localSecondsNow());
    Descriptor log(openForAppend(fileName));
    if (!log.isOpen() || !rotateIfFull(log, fileName, maxSizeBytes))
        return;
    BufferedOutput line(log.fd());
    line.add(stamp.c_str()).add(",[").add(title).add("] ");
    for (const char* piece : text)
        line.add(piece);
    line.add("\n").finish();
}

void SignalSafeLog::print(std::initializer_list<const char*> text)
{
    BufferedOutput line(STDOUT_FILENO);
    for (const char* piece : text)
        line.add(piece);
    line.add("\n").finish();
}

bool SignalSafeLog::moveToBackup(int fd, const char* fileName, int backupNumber)
{
    // Another process (the camera's server shares its log) may rotate the
    // same file at the same moment, and then begin a new one. So the file
    // under the name is first taken aside under a name of this thread's own,
    // and only when it is the one measured full does it become the backup,
    // by a rename that replaces the older backup in one step. Removing the
    // backup first, or moving whatever has the name by then, could each
    // throw away a whole log the other process had just rotated. The caller
    // keeps fd open throughout, so no other file can get its inode number.
    struct stat measured;
    if (fstat(fd, &measured) != 0)
        return false;
    SignalSafePath backup;
    backup.add(fileName).add(".").addDecimal(backupNumber);
    SignalSafePath taken;
    if (backup.isCut() || !makeTakenName(fileName, taken))
        return false;
    if (rename(fileName, taken.c_str()) != 0)
        return false; // already rotated by someone else, or not movable
    struct stat takenStatus;
    if (stat(taken.c_str(), &takenStatus) != 0 || !sameFile(measured, takenStatus)) {
        putBack(taken.c_str(), fileName); // a newer log, begun after another rotation
        return false;
    }
    if (rename(taken.c_str(), backup.c_str()) != 0) {
        putBack(taken.c_str(), fileName);
        return false;
    }
    return true;
}
