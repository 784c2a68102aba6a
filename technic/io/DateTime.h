#ifndef DATE_TIME_H
#define DATE_TIME_H

#include <cstdint>

// A calendar date and time of day, field by field; a plain record that the
// date-text functions (time_util.h) fill and format.
struct DateTime
{
    uint16_t m_nYear;      // four digits, e.g. 2013
    uint16_t m_nMonth;     // 1-12
    uint16_t m_nDayOfWeek; // 0 Sunday to 6 Saturday
    uint16_t m_nDay;       // 1-31
    uint16_t m_nHour;
    uint16_t m_nMinute;
    uint16_t m_nSecond;
    uint16_t m_nMilliseconds;
};

#endif
