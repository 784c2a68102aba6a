#include "io/TimeValue.h"

#include <limits>

namespace
{
// Seconds from 1900-01-01 (the NTP epoch) to 1970-01-01.
constexpr uint32_t NTP_TO_UNIX_SECONDS = 2208988800u;
// NTP second counts from 2^31 on but below the Unix epoch lie before 1970 in
// the first NTP era; counts with the high bit clear belong to the next era.
constexpr uint32_t NTP_ERA_HALF = 0x80000000u;
} // namespace

TimeValue::TimeValue(double seconds)
{
    // Comparisons with NaN are false, so it stays (0, 0) like a negative value.
    if (!(seconds >= 0.0))
        return;
    // Converting a double beyond the int range is undefined: hold it at the top.
    if (seconds >= static_cast<double>(std::numeric_limits<int>::max())) {
        m_nSeconds = std::numeric_limits<int>::max();
        return;
    }
    m_nSeconds = static_cast<int>(seconds);
    m_nMicroseconds = static_cast<int>((seconds - m_nSeconds) * MICROSECONDS_PER_SECOND);
}

TimeValue::TimeValue(int seconds, int microseconds)
    : m_nSeconds(seconds < 0 ? 0 : seconds), m_nMicroseconds(microseconds < 0 ? 0 : microseconds)
{
}

TimeValue::TimeValue(const NtpTimestamp& ntp)
{
    if (ntp.m_nSeconds >= NTP_ERA_HALF && ntp.m_nSeconds < NTP_TO_UNIX_SECONDS)
        return;
    // Wraps modulo 2^32 on purpose: the next era's counts land after 2036.
    const uint32_t unixSeconds = ntp.m_nSeconds - NTP_TO_UNIX_SECONDS;
    // The seconds field is a signed 32-bit count, as the camera's time_t:
    // from 2038-01-19 03:14:08 UTC on it cannot hold the time.
    if (unixSeconds > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        return;
    m_nSeconds = static_cast<int>(unixSeconds);
    m_nMicroseconds = static_cast<int>((static_cast<uint64_t>(ntp.m_nFraction) * MICROSECONDS_PER_SECOND) >> 32);
}

int TimeValue::setSeconds(int seconds)
{
    if (seconds < 0)
        return 0;
    m_nSeconds = seconds;
    return 1;
}

int TimeValue::setMicroseconds(int microseconds)
{
    if (microseconds < 0)
        return 0;
    m_nMicroseconds = microseconds;
    return 1;
}

TimeValue& TimeValue::operator+=(const TimeValue& other)
{
    m_nSeconds += other.m_nSeconds;
    m_nMicroseconds += other.m_nMicroseconds;
    if (m_nMicroseconds >= MICROSECONDS_PER_SECOND) {
        m_nMicroseconds -= MICROSECONDS_PER_SECOND;
        ++m_nSeconds;
    }
    return *this;
}

TimeValue& TimeValue::operator-=(const TimeValue& other)
{
    if (*this < other)
        return *this;
    m_nSeconds -= other.m_nSeconds;
    if (other.m_nMicroseconds > m_nMicroseconds) {
        m_nMicroseconds += MICROSECONDS_PER_SECOND;
        --m_nSeconds;
    }
    m_nMicroseconds -= other.m_nMicroseconds;
    return *this;
}

bool TimeValue::operator<(const TimeValue& other) const
{
    if (m_nSeconds != other.m_nSeconds)
        return m_nSeconds < other.m_nSeconds;
    return m_nMicroseconds < other.m_nMicroseconds;
}
