/*
 * Checks the time helpers against the system's own clocks and libc. sleepFor is timed on the
 * monotonic clock, and the uptime readings are compared with each other and checked never to step
 * back. The zone helpers run under a TZ that ScopedTimeZone sets, and makeTime and the DateTime
 * conversions are matched against known POSIX second counts and against timegm. Tests that read
 * the current local time wrap the read in readWithinOneSecond, so the strftime text they expect
 * comes from the same second the helper saw. The GB2312 weekday names are checked by piping their
 * bytes through iconv.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "io/time_util.h"

namespace
{
// Sets TZ for one test and puts the old value back afterwards.
class ScopedTimeZone
{
public:
    // Records whether TZ was set at all, as well as its text, so the destructor can remove it
    // again instead of leaving a value behind. tzset after setenv makes libc read the new zone
    // before the test calls any conversion.
    explicit ScopedTimeZone(const char* zone)
    {
        const char* old = getenv("TZ");
        m_bHadOld = old != nullptr;
        if (m_bHadOld)
            m_strOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts the earlier TZ back, or removes it when there was none. Calling tzset again lets later
    // tests see the process's own zone instead of the one this test chose.
    ~ScopedTimeZone()
    {
        if (m_bHadOld)
            setenv("TZ", m_strOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_bHadOld = false;
    std::string m_strOld;
};

// Reads CLOCK_MONOTONIC as fractional seconds, so sleeps are timed independently of the wall
// clock. For example, 12 s and 500000000 ns give 12.5.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Builds a DateTime field by field, narrowing each value to uint16_t. The weekday defaults to 0
// for tests that do not check it, and fields not named here, such as the milliseconds, stay zero
// from the value initialisation.
DateTime date(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
              unsigned dayOfWeek = 0)
{
    DateTime d{};
    d.m_nYear = static_cast<uint16_t>(year);
    d.m_nMonth = static_cast<uint16_t>(month);
    d.m_nDayOfWeek = static_cast<uint16_t>(dayOfWeek);
    d.m_nDay = static_cast<uint16_t>(day);
    d.m_nHour = static_cast<uint16_t>(hour);
    d.m_nMinute = static_cast<uint16_t>(minute);
    d.m_nSecond = static_cast<uint16_t>(second);
    return d;
}

// Runs read() until the wall-clock second is the same before and after it,
// and gives that second's local time.
template <class Read>
struct tm readWithinOneSecond(Read read)
{
    // If the wall-clock second changes while read() runs, the read is repeated. The local time
    // returned therefore belongs to the same second the helper read, and expected text built from
    // it cannot be off by one tick.
    for (;;) {
        const time_t before = time(nullptr);
        read();
        if (time(nullptr) == before) {
            struct tm local{};
            localtime_r(&before, &local);
            return local;
        }
    }
}

// Does nothing. It exists so that SIGALRM interrupts select with EINTR instead of taking its
// default action, which would end the process.
void onAlarm(int) {}
} // namespace

// A zero timeout makes select return 0 at once. The 0.1 s bound only leaves room for scheduling
// delays.
TEST(SleepFor, ZeroReturnsAtOnce)
{
    const double start = monotonicSeconds();
    EXPECT_EQ(0, sleepFor(TimeValue(0, 0)));
    EXPECT_LT(monotonicSeconds() - start, 0.1);
}

TEST(SleepFor, SleepsTheWholeValue)
{
    // A million microseconds or more count as whole seconds; select alone
    // would refuse them and not sleep at all.
    const struct
    {
        TimeValue duration;
        double seconds;
    } cases[] = {
        {TimeValue(0, 200000), 0.2},
        {TimeValue(0, 1200000), 1.2},
        {TimeValue(1, 0), 1.0},
    };
    // Each sleep must last at least its duration less 10 ms of clock granularity, and less than
    // one second more than that. For 1200000 µs, sleepFor passes select 1 s and 200000 µs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const double start = monotonicSeconds();
        EXPECT_EQ(0, sleepFor(c.duration));
        const double slept = monotonicSeconds() - start;
        EXPECT_GE(slept, c.seconds - 0.01);
        EXPECT_LT(slept, c.seconds + 1.0);
    }
}

// SIGALRM is set to fire once after 100 ms, because it_interval stays zero, and it cuts the 5 s
// sleep short. sleepFor then returns -1 well under 4 s, and the previous handler is restored at
// the end.
TEST(SleepFor, SignalEndsItEarly)
{
    struct sigaction action{};
    action.sa_handler = onAlarm; // no SA_RESTART: select must see the signal
    struct sigaction old{};
    ASSERT_EQ(0, sigaction(SIGALRM, &action, &old));
    itimerval timer{};
    timer.it_value.tv_usec = 100000;
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &timer, nullptr));
    const double start = monotonicSeconds();
    EXPECT_EQ(-1, sleepFor(TimeValue(5, 0)));
    EXPECT_LT(monotonicSeconds() - start, 4.0);
    sigaction(SIGALRM, &old, nullptr);
}

// The tick rate is cached after its first read, so repeated calls must keep returning the sysconf
// value.
TEST(Clock, TicksAreTheSystemRate)
{
    EXPECT_EQ(sysconf(_SC_CLK_TCK), getClockTicks());
    EXPECT_EQ(getClockTicks(), getClockTicks());
}

// The TimeValue form is the monotonic reading plus UPTIME_OFFSET_SECONDS, while getUptimeSeconds
// has no offset, so the two agree once the offset is added. After a 300 ms sleep, the difference
// computed with operator-= must lie between 0.29 s and 1.5 s.
TEST(Clock, UptimeCarriesItsOffsetAndAdvances)
{
    TimeValue before;
    getUptimeNow(before);
    EXPECT_GT(before.getSeconds(), UPTIME_OFFSET_SECONDS);
    EXPECT_GE(before.getMicroseconds(), 0);
    EXPECT_LT(before.getMicroseconds(), TimeValue::MICROSECONDS_PER_SECOND);
    EXPECT_NEAR(getUptimeSeconds() + UPTIME_OFFSET_SECONDS,
                before.getSeconds() + before.getMicroseconds() / 1e6, 0.5);

    ASSERT_EQ(0, sleepFor(TimeValue(0, 300000)));
    TimeValue after;
    getUptimeNow(after);
    ASSERT_TRUE(before < after);
    TimeValue elapsed = after;
    elapsed -= before;
    const double seconds = elapsed.getSeconds() + elapsed.getMicroseconds() / 1e6;
    EXPECT_GE(seconds, 0.29);
    EXPECT_LT(seconds, 1.5);
}

// Two thousand rounds of back-to-back reads would catch a reading that steps back, as one built
// from two different clocks could. The final checks tie the seconds, microseconds and milliseconds
// variants to the same clock within half a second.
TEST(Clock, UptimeReadingsNeverStepBack)
{
    double last = getUptimeWithMicroseconds();
    TimeValue lastNow;
    getUptimeNow(lastNow);
    int64_t lastMs = getUptimeMilliseconds();
    for (int i = 0; i < 2000; ++i) {
        const double now = getUptimeWithMicroseconds();
        EXPECT_GE(now, last);
        last = now;
        TimeValue next;
        getUptimeNow(next);
        EXPECT_TRUE(lastNow <= next);
        lastNow = next;
        const int64_t nowMs = getUptimeMilliseconds();
        EXPECT_GE(nowMs, lastMs);
        lastMs = nowMs;
    }
    EXPECT_NEAR(getUptimeSeconds(), getUptimeWithMicroseconds(), 0.5);
    EXPECT_NEAR(getUptimeSeconds() * 1000.0, static_cast<double>(getUptimeMilliseconds()), 500.0);
}

// POSIX TZ offsets count west as positive, so "CST-8" means eight hours east. getTimezoneHours
// negates libc's timezone to give +8, and "IST-5:30" gives 5.5.
TEST(Clock, TimeZoneHoursAreEastPositive)
{
    const struct
    {
        const char* zone;
        double hours;
    } cases[] = {{"CST-8", 8.0}, {"EST5", -5.0}, {"UTC0", 0.0}, {"IST-5:30", 5.5}};
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_DOUBLE_EQ(c.hours, getTimezoneHours()) << c.zone;
    }
}

// With TZ at CST-8, the local microseconds must equal the UTC reading taken just before plus 8 ×
// 3600 s, and be less than one second later than that.
TEST(Clock, LocalTimeIsShiftedByTheZone)
{
    ScopedTimeZone zone("CST-8");
    timeval utc{};
    gettimeofday(&utc, nullptr);
    const int64_t local = getLocalTimeMicroseconds();
    const int64_t expected = (static_cast<int64_t>(utc.tv_sec) + 8 * 3600) * 1000000 + utc.tv_usec;
    EXPECT_GE(local, expected);
    EXPECT_LT(local - expected, 1000000);
    EXPECT_NEAR(local / 1e6, getLocalTimeSeconds(), 1.0);
}

// Each expected count is seconds since 1970-01-01 UTC. For example, 1970-01-02 00:00:00 is 86400,
// exactly one day, and 2038-01-19 03:14:08 gives 2147483648, which only the unsigned return type
// can hold.
TEST(Calendar, MakeTimeGivesPosixSeconds)
{
    const struct
    {
        unsigned year, month, day, hour, minute, second;
        uint32_t seconds;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {1970, 1, 2, 0, 0, 0, 86400},
        {2000, 2, 29, 12, 0, 0, 951825600},
        // January and February count with the year before; January was
        // once missed because month - 2 is unsigned.
        {2013, 1, 15, 8, 30, 0, 1358238600},
        {2000, 1, 1, 0, 0, 0, 946684800},
        {1999, 12, 31, 23, 59, 59, 946684799},
        {2024, 3, 1, 0, 0, 0, 1709251200},
        // The end of the camera's signed 32-bit time_t, and the unsigned
        // second after it.
        {2038, 1, 19, 3, 14, 7, 2147483647u},
        {2038, 1, 19, 3, 14, 8, 2147483648u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(c.seconds, makeTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
    }
}

// Every month from 1970 to 2037 is checked on the 1st and the 28th at 23:59:59 against timegm.
// This covers the year shift for January and February and every leap year in the range.
TEST(Calendar, MakeTimeAgreesWithLibcOnEveryMonth)
{
    // Up to 2037, which the camera's 32-bit time_t still holds.
    for (int year = 1970; year <= 2037; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {1, 28}) {
                struct tm utc{};
                utc.tm_year = year - 1900;
                utc.tm_mon = month - 1;
                utc.tm_mday = day;
                utc.tm_hour = 23;
                utc.tm_min = 59;
                utc.tm_sec = 59;
                ASSERT_EQ(static_cast<uint32_t>(timegm(&utc)), makeTime(year, month, day, 23, 59, 59))
                    << year << "-" << month << "-" << day;
            }
        }
    }
}

// Each date goes to seconds and back. The weekdays given are the true ones, because
// gmtimeToDateTime fills m_nDayOfWeek from gmtime_r and the comparison includes it.
TEST(Calendar, DateRecordsRoundTrip)
{
    const DateTime cases[] = {
        date(1970, 1, 1, 0, 0, 0, 4),  date(2013, 1, 31, 23, 59, 59, 4), date(2013, 7, 4, 5, 6, 7, 4),
        date(2000, 2, 29, 12, 0, 0, 2), date(2038, 1, 19, 3, 14, 7, 2),
    };
    for (const DateTime& d : cases) {
        // Starting at -7 shows that dateTimeToTime writes its result through the reference as well
        // as returning it.
        time_t stored = -7;
        const time_t seconds = dateTimeToTime(stored, d);
        EXPECT_EQ(seconds, stored);
        // Every field of the target starts with a wrong value, 999 ms included, to show that each
        // one is overwritten and the milliseconds are reset to 0.
        DateTime back = date(1, 1, 1, 1, 1, 1, 1);
        back.m_nMilliseconds = 999;
        gmtimeToDateTime(back, seconds);
        EXPECT_EQ(d.m_nYear, back.m_nYear);
        EXPECT_EQ(d.m_nMonth, back.m_nMonth);
        EXPECT_EQ(d.m_nDayOfWeek, back.m_nDayOfWeek);
        EXPECT_EQ(d.m_nDay, back.m_nDay);
        EXPECT_EQ(d.m_nHour, back.m_nHour);
        EXPECT_EQ(d.m_nMinute, back.m_nMinute);
        EXPECT_EQ(d.m_nSecond, back.m_nSecond);
        EXPECT_EQ(0, back.m_nMilliseconds);
    }
}

TEST(Calendar, TheCameraTimeEndsIn2038OnEveryBuild)
{
    // The camera's time_t is signed 32-bit: one second after its last one
    // wraps to December 1901 there, and the host computes the same.
    time_t stored = 0;
    // makeTime gives 2147483648 for this second. Narrowed through int32_t it becomes INT32_MIN,
    // and gmtime_r reads that as 1901-12-13 20:45:52.
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), dateTimeToTime(stored, date(2038, 1, 19, 3, 14, 8)));
    DateTime back{};
    gmtimeToDateTime(back, stored);
    EXPECT_EQ(1901, back.m_nYear);
    EXPECT_EQ(12, back.m_nMonth);
    EXPECT_EQ(13, back.m_nDay);
    EXPECT_EQ(20, back.m_nHour);
    EXPECT_EQ(45, back.m_nMinute);
    EXPECT_EQ(52, back.m_nSecond);
}

// getLocalDateTime sets only the date and time fields, so the weekday 77 and the 123 ms placed
// beforehand must survive. The expected fields come from localtime_r of the same second.
TEST(Calendar, LocalDateTimeLeavesWeekdayAndMilliseconds)
{
    ScopedTimeZone zone("CST-8");
    DateTime now{};
    now.m_nDayOfWeek = 77;
    now.m_nMilliseconds = 123;
    const struct tm local = readWithinOneSecond([&] { getLocalDateTime(now); });
    EXPECT_EQ(local.tm_year + 1900, now.m_nYear);
    EXPECT_EQ(local.tm_mon + 1, now.m_nMonth);
    EXPECT_EQ(local.tm_mday, now.m_nDay);
    EXPECT_EQ(local.tm_hour, now.m_nHour);
    EXPECT_EQ(local.tm_min, now.m_nMinute);
    EXPECT_EQ(local.tm_sec, now.m_nSecond);
    EXPECT_EQ(77, now.m_nDayOfWeek);
    EXPECT_EQ(123, now.m_nMilliseconds);
}

// TIME_STYLE_MDY puts the month first. Any other style, 0 included, falls back to year-month-day.
TEST(Calendar, CurrentTimeStringStyles)
{
    ScopedTimeZone zone("CST-8");
    const struct
    {
        int style;
        bool monthFirst;
    } cases[] = {{TIME_STYLE_YMD, false}, {0, false}, {TIME_STYLE_MDY, true}};
    for (const auto& c : cases) {
        std::string text;
        const struct tm local = readWithinOneSecond([&] { text = getCurrentTimeString(c.style); });
        char expected[64] = {};
        if (c.monthFirst)
            strftime(expected, sizeof expected, "%m/%d/%Y %H:%M:%S", &local);
        else
            strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
        EXPECT_EQ(expected, text) << c.style;
    }
}

// Layout names are compared exactly, case included, so the lowercase spelling and an unknown name
// both give the error text. 2013-07-04 is a Thursday, hence weekday 4.
TEST(Calendar, FormatDateTimeLayouts)
{
    const DateTime when = date(2013, 7, 4, 5, 6, 7, 4);
    const struct
    {
        std::string layout;
        const char* text;
    } cases[] = {
        {DATE_LAYOUT_YMD_HMS, "2013-07-04 05:06:07"},
        {"YYYY-MM-DD hh:mm:ss", "2013-07-04 05:06:07"},
        {DATE_LAYOUT_HMS_YMD, "05:06:07 2013-07-04"},
        {DATE_LAYOUT_MDY_HMS, "07/04/2013 05:06:07"},
        {DATE_LAYOUT_HMS_MDY, "05:06:07 07/04/2013"},
        {DATE_LAYOUT_WEEKDAY_MDY_HMS, "Thursday 07/04/2013 05:06:07"},
        {"yyyy-mm-dd hh:mm:ss", "ErrorFormat"},
        {"", "ErrorFormat"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, formatDateTime(when, c.layout)) << c.layout;

    // A weekday outside 0 to 6 has no name, so the text begins with a blank.
    EXPECT_EQ(" 07/04/2013 05:06:07", formatDateTime(date(2013, 7, 4, 5, 6, 7, 9), DATE_LAYOUT_WEEKDAY_MDY_HMS));
    // Short years and large fields keep their minimum widths only.
    EXPECT_EQ("0099-01-02 03:04:05", formatDateTime(date(99, 1, 2, 3, 4, 5), DATE_LAYOUT_YMD_HMS));
}

// Days 0 to 6 run from Sunday to Saturday. Any other value, negative or 7, gives an empty name in
// both languages.
TEST(Calendar, WeekdayNames)
{
    const struct
    {
        int day;
        const char* name;
    } cases[] = {{0, "Sunday"}, {3, "Wednesday"}, {6, "Saturday"}, {-1, ""}, {7, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.name, getWeekdayName(c.day)) << c.day;
    EXPECT_EQ("", getWeekdayNameChinese(-1));
    EXPECT_EQ("", getWeekdayNameChinese(7));
}

// Each name's bytes go into a printf command as three-digit octal escapes, so every byte value
// passes through the shell unchanged. iconv's output is then compared with the UTF-8 text, and a
// zero pclose status shows that iconv accepted every byte.
TEST(Calendar, ChineseWeekdayNamesAreGb2312)
{
    // iconv(1) turns each name into UTF-8.
    const char* const utf8[7] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    for (int day = 0; day < 7; ++day) {
        const std::string gb2312 = getWeekdayNameChinese(day);
        EXPECT_EQ(6u, gb2312.size());
        std::string command = "printf '";
        for (unsigned char byte : gb2312) {
            char octal[8];
            // %03o writes each byte as three octal digits after a backslash; for example, byte 200
            // becomes \310.
            snprintf(octal, sizeof octal, "\\%03o", byte);
            command += octal;
        }
        command += "' | iconv -f GB2312 -t UTF-8";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(nullptr, pipe);
        char converted[64] = {};
        const size_t length = fread(converted, 1, sizeof converted - 1, pipe);
        EXPECT_EQ(0, pclose(pipe));
        EXPECT_EQ(utf8[day], std::string(converted, length)) << day;
    }
}

// Only 1 to 12 reach the MONTH_NAMES index month - 1. Zero, 13 and anything up to the largest
// unsigned value give an empty name.
TEST(Calendar, MonthNames)
{
    const struct
    {
        unsigned month;
        const char* name;
    } cases[] = {{1, "Jan"},  {2, "Feb"},  {3, "Mar"}, {4, "Apr"},  {5, "May"},          {6, "Jun"}, {7, "Jul"},
                 {8, "Aug"},  {9, "Sep"},  {10, "Oct"}, {11, "Nov"}, {12, "Dec"},         {0, ""},    {13, ""},
                 {100, ""}, {4294967295u, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.name, getMonthName(c.month)) << c.month;
}

// Day, hour, minute and second are padded to two digits and the year to four. The zero time fields
// of the value-initialised tm show as 00:00:00.
TEST(Calendar, MonthNameDateText)
{
    struct tm firstSecond{};
    firstSecond.tm_year = 2024 - 1900;
    firstSecond.tm_mon = 0;
    firstSecond.tm_mday = 1;
    EXPECT_EQ("01 Jan 2024 00:00:00", formatMonthNameDate(firstSecond));
    struct tm lastSecond{};
    lastSecond.tm_year = 1999 - 1900;
    lastSecond.tm_mon = 11;
    lastSecond.tm_mday = 31;
    lastSecond.tm_hour = 23;
    lastSecond.tm_min = 59;
    lastSecond.tm_sec = 59;
    EXPECT_EQ("31 Dec 1999 23:59:59", formatMonthNameDate(lastSecond));

    // The current local time, in whatever zone TZ names at the call.
    for (const char* zoneName : {"CST-8", "UTC0", "EST5"}) {
        ScopedTimeZone zone(zoneName);
        std::string text;
        const struct tm local = readWithinOneSecond([&] { text = getCurrentDateString(); });
        char expected[64] = {};
        strftime(expected, sizeof expected, "%d %b %Y %H:%M:%S", &local);
        EXPECT_EQ(expected, text) << zoneName;
        // The text is always 20 characters long: a 2-digit day, a 3-letter month, a 4-digit year,
        // an 8-character time and three spaces.
        EXPECT_EQ(20u, text.size()) << zoneName;
    }
}
