#ifndef TIME_UTIL_H
#define TIME_UTIL_H

#include <cstdint>
#include <ctime>
#include <string>

#include "io/DateTime.h"
#include "io/TimeValue.h"

// The framework's clocks, its one sleep, and the calendar: date records to and
// from seconds and the texts of dates in a few named layouts (the log time
// stamp among them). Every function may be called from any thread; the only
// state is the cached clock-tick rate. Nothing throws.
//
// The camera's time_t is a signed 32-bit count of seconds: it ends at
// 2038-01-19 03:14:07 UTC, and the calendar here keeps that limit on every
// build (see dateTimeToTime).

// Layout names of formatDateTime.
inline constexpr const char DATE_LAYOUT_YMD_HMS[] = "YYYY-MM-DD hh:mm:ss";
inline constexpr const char DATE_LAYOUT_HMS_YMD[] = "hh:mm:ss YYYY-MM-DD";
inline constexpr const char DATE_LAYOUT_MDY_HMS[] = "MM/DD/YYYY hh:mm:ss";
inline constexpr const char DATE_LAYOUT_HMS_MDY[] = "hh:mm:ss MM/DD/YYYY";
inline constexpr const char DATE_LAYOUT_WEEKDAY_MDY_HMS[] = "weekday MM/DD/YYYY hh:mm:ss";
/// The text of formatDateTime for a name that is none of the above.
inline constexpr const char DATE_LAYOUT_ERROR[] = "ErrorFormat";

// Styles of getCurrentTimeString.
inline constexpr int TIME_STYLE_MDY = 1; // "MM/DD/YYYY hh:mm:ss"
inline constexpr int TIME_STYLE_YMD = 2; // "YYYY-MM-DD hh:mm:ss", the log time stamp; any style but 1

// The uptime clock counts from this many seconds, so no uptime is ever small.
inline constexpr int UPTIME_OFFSET_SECONDS = 10000;

/// Sleeps for the value (microseconds of a second or more are carried into
/// the seconds first). @returns 0 after the full time, -1 when a signal ended it early.
int sleepFor(const TimeValue& duration);

/// @returns the clock ticks per second (read once, then cached); -1 when the
/// rate cannot be read ("time error" is printed the first time).
int getClockTicks();

/// The monotonic uptime plus UPTIME_OFFSET_SECONDS, in seconds and microseconds.
void getUptimeNow(TimeValue& out);
/// @returns the monotonic uptime in milliseconds (no offset): the clock of
/// deadlines, which must not follow changes of the wall clock. Async-signal-safe.
int64_t getUptimeMilliseconds();
/// @returns the monotonic uptime in seconds (no offset).
double getUptimeSeconds();
/// @returns the monotonic uptime in seconds, to the microsecond (no offset).
double getUptimeWithMicroseconds();

/// @returns the local time zone's standard offset in hours, east of UTC positive.
double getTimezoneHours();
/// @returns the wall-clock time shifted by the time zone, in microseconds since 1970.
int64_t getLocalTimeMicroseconds();
/// @returns getLocalTimeMicroseconds in seconds.
double getLocalTimeSeconds();

/// @returns the seconds since 1970-01-01 00:00:00 of the date taken as UTC,
/// in unsigned 32-bit arithmetic (wrapping modulo 2^32).
uint32_t makeTime(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second);
/// Stores the record's time (taken as UTC) in out. @returns the same value;
/// past 2038-01-19 03:14:07 it wraps to before 1970, as on the camera.
time_t dateTimeToTime(time_t& out, const DateTime& date);
/// Fills every field from the UTC time (milliseconds 0); out is left alone
/// when the time cannot be converted.
void gmtimeToDateTime(DateTime& out, time_t seconds);
/// Fills the date and time of day from the local time now; the day of the
/// week and the milliseconds are left as they were.
void getLocalDateTime(DateTime& out);
/// @returns the local time now as "%02d/%02d/%04d %02d:%02d:%02d" for
/// TIME_STYLE_MDY, else "%04d-%02d-%02d %02d:%02d:%02d".
std::string getCurrentTimeString(int style);
/// @returns the record in the layout of that exact name, or DATE_LAYOUT_ERROR.
std::string formatDateTime(const DateTime& date, const std::string& layoutName);
/// @returns "Sunday" to "Saturday" for 0 to 6, else "".
std::string getWeekdayName(int day);
/// @returns the GB2312 name of the weekday for 0 to 6, else "".
std::string getWeekdayNameChinese(int day);

/// @returns "Jan" to "Dec" for 1 to 12, else "" (0 and 13 included).
std::string getMonthName(unsigned month);
/// @returns the local time now, as formatMonthNameDate writes it.
std::string getCurrentDateString();
/// @returns the time as "%02d %s %04d %02d:%02d:%02d": day of the month,
/// getMonthName of the month, year, hour, minute, second (20 characters for
/// a valid time, "01 Jan 2024 00:00:00").
std::string formatMonthNameDate(const struct tm& local);

#endif
