#include "io/time_util.h"

#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <limits>

#include "core/MutexRecord.h"
#include "core/MutexRecordGuard.h"
#include "core/PrintSwitch.h"

namespace
{
// Clock-tick rate, read on first use; 0 means not read yet. Concurrent first
// calls store the same value.
std::atomic<int> g_nClockTicks{0};

void printTimeError()
{
    if (kwShouldPrint())
        puts("time error");
}

// The uptime is read from the monotonic clock, not from times(): its clock_t
// is 32 bits on the camera and turns negative after about 248 days at 100
// ticks a second, which stopped every interval test built on it.
timespec readMonotonic()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        printTimeError();
    return now;
}

// tzset rewrites libc's time-zone state, which the local-time conversion and
// `timezone` read. libc guards it inside, out of the sight of race checkers;
// the framework's own readers and writers take this lock as well, so that any
// thread may stamp a log line at any moment. Usable from static
// initialisation on (not set up yet, it is passed over).
MutexRecord g_timeZoneLock;

struct tm toLocalTime(time_t seconds)
{
    struct tm local{};
    MutexRecordGuard guard(g_timeZoneLock);
    tzset();
    localtime_r(&seconds, &local);
    return local;
}

using LayoutWriter = int (*)(char*, size_t, const DateTime&);

struct DateLayout
{
    const char* m_pName;
    LayoutWriter m_pWrite;
};

// In the order the names are compared; the first equal name is used.
const DateLayout DATE_LAYOUTS[] = {
    {DATE_LAYOUT_YMD_HMS,
     [](char* text, size_t size, const DateTime& d) {
         return snprintf(text, size, "%04d-%02d-%02d %02d:%02d:%02d", d.m_nYear, d.m_nMonth, d.m_nDay, d.m_nHour,
                         d.m_nMinute, d.m_nSecond);
     }},
    {DATE_LAYOUT_HMS_YMD,
     [](char* text, size_t size, const DateTime& d) {
         return snprintf(text, size, "%02d:%02d:%02d %04d-%02d-%02d", d.m_nHour, d.m_nMinute, d.m_nSecond,
                         d.m_nYear, d.m_nMonth, d.m_nDay);
     }},
    {DATE_LAYOUT_MDY_HMS,
     [](char* text, size_t size, const DateTime& d) {
         return snprintf(text, size, "%02d/%02d/%04d %02d:%02d:%02d", d.m_nMonth, d.m_nDay, d.m_nYear, d.m_nHour,
                         d.m_nMinute, d.m_nSecond);
     }},
    {DATE_LAYOUT_HMS_MDY,
     [](char* text, size_t size, const DateTime& d) {
         return snprintf(text, size, "%02d:%02d:%02d %02d/%02d/%04d", d.m_nHour, d.m_nMinute, d.m_nSecond,
                         d.m_nMonth, d.m_nDay, d.m_nYear);
     }},
    {DATE_LAYOUT_WEEKDAY_MDY_HMS,
     [](char* text, size_t size, const DateTime& d) {
         return snprintf(text, size, "%s %02d/%02d/%04d %02d:%02d:%02d", getWeekdayName(d.m_nDayOfWeek).c_str(),
                         d.m_nMonth, d.m_nDay, d.m_nYear, d.m_nHour, d.m_nMinute, d.m_nSecond);
     }},
};

const char* const MONTH_NAMES[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const WEEKDAY_NAMES[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// GB2312: the word for week followed by the day's character.
const char* const WEEKDAY_NAMES_GB2312[7] = {
    "\xD0\xC7\xC6\xDA\xC8\xD5", "\xD0\xC7\xC6\xDA\xD2\xBB", "\xD0\xC7\xC6\xDA\xB6\xFE", "\xD0\xC7\xC6\xDA\xC8\xFD",
    "\xD0\xC7\xC6\xDA\xCB\xC4", "\xD0\xC7\xC6\xDA\xCE\xE5", "\xD0\xC7\xC6\xDA\xC1\xF9",
};

bool isWeekday(int day)
{
    return day >= 0 && day < 7;
}
} // namespace

int sleepFor(const TimeValue& duration)
{
    // select refuses 1000000 microseconds or more (EINVAL, no sleep at all),
    // so whole seconds are carried over first, held within the camera's
    // 32-bit time_t.
    using Seconds = decltype(timeval::tv_sec);
    const int64_t seconds = static_cast<int64_t>(duration.getSeconds()) +
                            duration.getMicroseconds() / TimeValue::MICROSECONDS_PER_SECOND;
    timeval timeout{};
    timeout.tv_sec = static_cast<Seconds>(
        seconds > std::numeric_limits<Seconds>::max() ? std::numeric_limits<Seconds>::max() : seconds);
    timeout.tv_usec = duration.getMicroseconds() % TimeValue::MICROSECONDS_PER_SECOND;
    return select(0, nullptr, nullptr, nullptr, &timeout);
}

int getClockTicks()
{
    const int cached = g_nClockTicks.load(std::memory_order_relaxed);
    if (cached != 0)
        return cached;
    const long rate = sysconf(_SC_CLK_TCK);
    const int ticks = rate < 0 ? -1 : static_cast<int>(rate);
    if (ticks < 0)
        printTimeError();
    g_nClockTicks.store(ticks, std::memory_order_relaxed);
    return ticks;
}

void getUptimeNow(TimeValue& out)
{
    const timespec now = readMonotonic();
    out = TimeValue(static_cast<int>(now.tv_sec) + UPTIME_OFFSET_SECONDS, static_cast<int>(now.tv_nsec / 1000));
}

int64_t getUptimeMilliseconds()
{
    // clock_gettime alone (no report on failure), so that handlers may call it;
    // the monotonic clock does not fail on Linux.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

double getUptimeSeconds()
{
    const timespec now = readMonotonic();
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double getUptimeWithMicroseconds()
{
    // Seconds and microseconds of one reading: taking the fraction from the
    // wall clock would let the value step back by up to a second.
    const timespec now = readMonotonic();
    return static_cast<double>(now.tv_sec) + (now.tv_nsec / 1000) / 1e6;
}

double getTimezoneHours()
{
    MutexRecordGuard guard(g_timeZoneLock);
    tzset();
    return -timezone / 3600.0;
}

int64_t getLocalTimeMicroseconds()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    const int64_t utcMicroseconds = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
    return static_cast<int64_t>(static_cast<double>(utcMicroseconds) + getTimezoneHours() * 3600.0 * 1000000.0);
}

double getLocalTimeSeconds()
{
    return getLocalTimeMicroseconds() / 1000000.0;
}

uint32_t makeTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second)
{
    // Gauss's day count with March as the first month, so that the leap day
    // ends the year: January and February count as months 11 and 12 of the
    // year before. The test is on the month itself; month - 2 is unsigned.
    uint32_t m = month;
    uint32_t y = year;
    if (m <= 2) {
        m += 10;
        y -= 1;
    } else {
        m -= 2;
    }
    const uint32_t days = y / 4 - y / 100 + y / 400 + 367 * m / 12 + day + y * 365 - 719499;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

time_t dateTimeToTime(time_t& out, const DateTime& date)
{
    const uint32_t seconds =
        makeTime(date.m_nYear, date.m_nMonth, date.m_nDay, date.m_nHour, date.m_nMinute, date.m_nSecond);
    // The camera's time_t is signed 32-bit; going through that width makes
    // every build give the camera's value, also past 2038.
    out = static_cast<time_t>(static_cast<int32_t>(seconds));
    return out;
}

void gmtimeToDateTime(DateTime& out, time_t seconds)
{
    struct tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr)
        return;
    out.m_nYear = static_cast<uint16_t>(utc.tm_year + 1900);
    out.m_nMonth = static_cast<uint16_t>(utc.tm_mon + 1);
    out.m_nDayOfWeek = static_cast<uint16_t>(utc.tm_wday);
    out.m_nDay = static_cast<uint16_t>(utc.tm_mday);
    out.m_nHour = static_cast<uint16_t>(utc.tm_hour);
    out.m_nMinute = static_cast<uint16_t>(utc.tm_min);
    out.m_nSecond = static_cast<uint16_t>(utc.tm_sec);
    out.m_nMilliseconds = 0;
}

void getLocalDateTime(DateTime& out)
{
    const struct tm local = toLocalTime(time(nullptr));
    out.m_nYear = static_cast<uint16_t>(local.tm_year + 1900);
    out.m_nMonth = static_cast<uint16_t>(local.tm_mon + 1);
    out.m_nDay = static_cast<uint16_t>(local.tm_mday);
    out.m_nHour = static_cast<uint16_t>(local.tm_hour);
    out.m_nMinute = static_cast<uint16_t>(local.tm_min);
    out.m_nSecond = static_cast<uint16_t>(local.tm_sec);
}

std::string getCurrentTimeString(int style)
{
    const struct tm local = toLocalTime(time(nullptr));
    char text[100] = {};
    if (style == TIME_STYLE_MDY)
        snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                 local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    else
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                 local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::string formatDateTime(const DateTime& date, const std::string& layoutName)
{
    for (const DateLayout& layout : DATE_LAYOUTS) {
        if (layoutName == layout.m_pName) {
            char text[100] = {};
            layout.m_pWrite(text, sizeof text, date);
            return text;
        }
    }
    return DATE_LAYOUT_ERROR;
}

std::string getWeekdayName(int day)
{
    return isWeekday(day) ? WEEKDAY_NAMES[day] : "";
}

std::string getWeekdayNameChinese(int day)
{
    return isWeekday(day) ? WEEKDAY_NAMES_GB2312[day] : "";
}

std::string getMonthName(unsigned month)
{
    return month >= 1 && month <= 12 ? MONTH_NAMES[month - 1] : "";
}

std::string getCurrentDateString()
{
    return formatMonthNameDate(toLocalTime(time(nullptr)));
}

std::string formatMonthNameDate(const struct tm& local)
{
    char text[100] = {};
    snprintf(text, sizeof text, "%02d %s %04d %02d:%02d:%02d", local.tm_mday,
             getMonthName(static_cast<unsigned>(local.tm_mon + 1)).c_str(), local.tm_year + 1900, local.tm_hour,
             local.tm_min, local.tm_sec);
    return text;
}
