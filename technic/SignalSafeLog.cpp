/*
 * Writes log lines from signal handlers with plain descriptor calls: writeOnce stamps a line with
 * local time, cuts it to the buffer, then opens the file, rotates it when full and appends. The
 * date is computed by arithmetic from the clock plus the offset that prepareClock stored, so no
 * time zone lookup runs in a handler.
 */
#include "SignalSafeLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace
{
constexpr int64_t SECONDS_PER_DAY = 86400;

// Seconds east of UTC; read by handlers, so a lock-free word.
std::atomic<long> g_nZoneOffset{0};

// Loops because write may take only part of the data or be interrupted by a signal (EINTR,
// retried); a return of 0 ends the loop as a failure instead of spinning.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int openForAppend(const char* fileName)
{
    // O_APPEND puts each write at the current end even with other writers; O_CLOEXEC keeps the
    // descriptor out of programs this process execs.
    return open(fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// With the file open: a full file is moved to name.1 and a new one opened.
// @returns the descriptor to write to, or -1 when the size cannot be read
// (the line is dropped, as Logger does) or the reopen failed.
int rotateIfFull(int fd, const char* fileName, uint32_t maxSizeBytes)
{
    struct stat status;
    if (fstat(fd, &status) != 0) {
        close(fd);
        return -1;
    }
    if (static_cast<uint64_t>(status.st_size) < maxSizeBytes)
        return fd;
    close(fd);
    SignalSafeText backup;
    backup.add(fileName).add(".1");
    unlink(backup.c_str());
    rename(fileName, backup.c_str());
    return openForAppend(fileName);
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day)
{
    // Example: days 0 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and shiftedMonth
    // 10, so day 1, month 1 and year 369 + 1600 + 1 = 1970. Months are counted from March (index 0
    // is month 3), so January and February take the following year.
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
    // localtime_r is not async-signal-safe, so it runs here, outside any handler; when it fails,
    // the previously stored offset is kept.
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
    // The % operator truncates toward zero, so times before 1970 are brought to floor division: -1
    // becomes day -1 at second 86399, that is 1969-12-31 23:59:59.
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

void SignalSafeLog::writeOnce(const char* fileName, const char* title, const char* text, uint32_t maxSizeBytes)
{
    SignalSafeText line;
    addTimeStamp(line, localSecondsNow());
    line.add(",[").add(title).add("] ").add(text);
    // A line cut at the capacity still ends the line.
    line.truncate(SignalSafeText::CAPACITY - 1);
    line.add("\n");
    int fd = openForAppend(fileName);
    if (fd < 0)
        return;
    fd = rotateIfFull(fd, fileName, maxSizeBytes);
    if (fd < 0)
        return;
    writeAll(fd, line.c_str(), line.size());
    close(fd);
}

void SignalSafeLog::print(const char* text)
{
    SignalSafeText line;
    line.add(text);
    // Cut to 1022 characters so that the newline still fits in the 1023 the buffer holds.
    line.truncate(SignalSafeText::CAPACITY - 1);
    line.add("\n");
    writeAll(STDOUT_FILENO, line.c_str(), line.size());
}
