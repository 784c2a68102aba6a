#ifndef KW_PLATFORM_LOG_H
#define KW_PLATFORM_LOG_H

#include <string>
#include <vector>

// The records that the platform layer (libkwplatform / kwplatform_obj)
// appends to the file named by KW_PLATFORM_LOG, one line per driver call and
// per open that KW_PLATFORM_TRACE asks to see:
//   "<sec>.<usec> <device> ioctl 0x<request> ok|fail"
//   "<sec>.<usec> <path> open"
// with the monotonic clock's time.
struct PlatformRecord
{
    double time = 0;    // monotonic seconds
    std::string device; // "/dev/gpio_wtd", "/dev/csl3", ...; the path opened
    std::string call;   // "ioctl" or "open"
    unsigned int request = 0;
    bool failed = false; // answered -1 because KW_PLATFORM_FAIL named the device
};

/// The records of a log's text; a line that does not parse throws std::runtime_error.
std::vector<PlatformRecord> parsePlatformLog(const std::string& text);

/// The records of a log file; a missing file has none.
std::vector<PlatformRecord> readPlatformLog(const std::string& path);

#endif
