#ifndef LOG_LINES_H
#define LOG_LINES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

// Checking what the logs wrote: their lines, each line's time stamp, title
// and text, and the order of one thread's writes among those of others. The
// files themselves are read with TestFiles.h.

/// The lines of a text, without their '\n'; a last line without one counts too.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

/// Whether the pieces occur in text in this order, each after the end of the
/// one before, whatever stands between them. For a log or an output that
/// several threads write (a program's notes, with its worker's and its
/// watchdog kicker's among them): give each of one thread's writes as a piece
/// of its own, in the order that thread made them. One piece made of two
/// writes would require that no other thread wrote between the two, which
/// nothing guarantees; a single write lands whole, so a piece may hold its
/// several lines.
inline testing::AssertionResult writtenInOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t found = text.find(pieces[i], at);
        if (found == std::string::npos) {
            testing::AssertionResult failure = testing::AssertionFailure();
            failure << "piece " << i << " \"" << pieces[i] << "\" ";
            if (text.find(pieces[i]) == std::string::npos)
                failure << "is missing";
            else
                failure << "is not after offset " << at << ", where piece " << i - 1 << " ends";
            return failure << " in:\n" << text;
        }
        at = found + pieces[i].size();
    }
    return testing::AssertionSuccess();
}

/// The wall clock's second now, for the latest bound of a log line's time
/// stamp. libc's time() reads the clock as of the last tick, up to a tick
/// behind clock_gettime, which the signal-safe log lines read: a line written
/// just after a second began could otherwise stand after a bound taken from
/// time() just after it. (time() is never ahead: earliest bounds take it.)
inline time_t logClockNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

/// Whether line (without its '\n') is the local time stamp in exactly
/// "%04d-%02d-%02d %02d:%02d:%02d", taken between earliest and latest, then
/// ",[", the title, "] " and the text.
inline testing::AssertionResult isLogLine(const std::string& line, const std::string& title,
                                          const std::string& text, time_t earliest, time_t latest)
{
    struct tm stamp{};
    int consumed = 0;
    if (sscanf(line.c_str(), "%d-%d-%d %d:%d:%d%n", &stamp.tm_year, &stamp.tm_mon, &stamp.tm_mday, &stamp.tm_hour,
               &stamp.tm_min, &stamp.tm_sec, &consumed) != 6)
        return testing::AssertionFailure() << "no time stamp in \"" << line << "\"";
    char expected[64] = {};
    snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", stamp.tm_year, stamp.tm_mon, stamp.tm_mday,
             stamp.tm_hour, stamp.tm_min, stamp.tm_sec);
    if (line.compare(0, static_cast<size_t>(consumed), expected) != 0)
        return testing::AssertionFailure() << "time stamp not in the log format: \"" << line << "\"";
    stamp.tm_year -= 1900;
    stamp.tm_mon -= 1;
    stamp.tm_isdst = -1;
    const time_t when = mktime(&stamp);
    if (when < earliest || when > latest)
        return testing::AssertionFailure() << "time stamp outside the write: \"" << line << "\"";
    const std::string rest = line.substr(static_cast<size_t>(consumed));
    const std::string expectedRest = ",[" + title + "] " + text;
    if (rest != expectedRest)
        return testing::AssertionFailure() << "\"" << rest << "\" is not \"" << expectedRest << "\"";
    return testing::AssertionSuccess();
}

#endif
