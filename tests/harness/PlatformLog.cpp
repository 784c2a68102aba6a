/*
 * Turns the platform layer's log text into records, one per non-empty line, and rejects the whole
 * log at its first line that does not parse.
 */
#include "PlatformLog.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace
{
PlatformRecord parseLine(const std::string& line)
{
    std::istringstream fields(line);
    PlatformRecord record;
    std::string request;
    std::string outcome;
    std::string rest;
    fields >> record.time >> record.device >> record.call;
    // An open record has exactly three fields; an open line with more fields falls through and is
    // rejected below because it is not an ioctl.
    if (fields && record.call == "open" && !(fields >> rest))
        return record;
    fields >> request >> outcome;
    if (!fields || record.call != "ioctl" || request.compare(0, 2, "0x") != 0 || (outcome != "ok" && outcome != "fail"))
        throw std::runtime_error("bad platform record: " + line);
    // Base 16 accepts the 0x prefix: "12.5 /dev/csl3 ioctl 0x1f fail" gives request 31 and failed
    // true.
    record.request = static_cast<unsigned int>(std::stoul(request, nullptr, 16));
    record.failed = outcome == "fail";
    return record;
}
} // namespace

std::vector<PlatformRecord> parsePlatformLog(const std::string& text)
{
    std::vector<PlatformRecord> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            records.push_back(parseLine(line));
    return records;
}

std::vector<PlatformRecord> readPlatformLog(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return parsePlatformLog(text.str());
}
