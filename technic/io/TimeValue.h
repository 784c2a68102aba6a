#ifndef TIME_VALUE_H
#define TIME_VALUE_H

#include <cstdint>

// An NTP timestamp as it comes off the wire: seconds since 1 January 1900 and
// the fraction of a second in units of 2^-32 s.
struct NtpTimestamp
{
    uint32_t m_nSeconds;
    uint32_t m_nFraction;
};

// A span or point of time in whole seconds and microseconds; a plain value.
//
// The constructors and setters never store a negative field. The framework's
// own arithmetic keeps microseconds below 1000000; the (seconds, microseconds)
// constructor stores what it is given, so sleepFor normalises before use.
// Subtraction never goes below the other value: it does nothing then.
// Not guarded: one object is used by one thread at a time.
class TimeValue
{
public:
    static constexpr int MICROSECONDS_PER_SECOND = 1000000;

    TimeValue() = default;
    /// Negative or not a number -> (0, 0); past the int range -> (INT_MAX, 0).
    explicit TimeValue(double seconds);
    /// Each negative argument is stored as 0.
    TimeValue(int seconds, int microseconds);
    /// Times before 1970, and those past the signed 32-bit second count
    /// (2038-01-19 03:14:07 UTC), give (0, 0).
    explicit TimeValue(const NtpTimestamp& ntp);

    int getSeconds() const { return m_nSeconds; }
    int getMicroseconds() const { return m_nMicroseconds; }
    /// @returns 1 when stored, 0 for a negative value (nothing changes).
    int setSeconds(int seconds);
    /// @returns 1 when stored, 0 for a negative value (nothing changes).
    int setMicroseconds(int microseconds);

    /// Adds both fields and carries one second when microseconds pass 999999.
    TimeValue& operator+=(const TimeValue& other);
    /// Subtracts, borrowing a second when needed; does nothing when *this < other.
    TimeValue& operator-=(const TimeValue& other);

    bool operator<(const TimeValue& other) const;
    bool operator>(const TimeValue& other) const { return other < *this; }
    bool operator<=(const TimeValue& other) const { return !(other < *this); }
    bool operator>=(const TimeValue& other) const { return !(*this < other); }

private:
    int m_nSeconds = 0;
    int m_nMicroseconds = 0;
};

#endif
