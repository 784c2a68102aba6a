// Pelorin: updates, reboots or resets the camera's auxiliary micro-controller.
//   Pelorin Type MCUUpdateConfigFile MCUUpdateFilePath Timeout
// Type 1 update, 2 reboot, 3 reset, anything else nothing; Timeout in
// seconds. Returns -1 for a wrong command line, else 0: the outcome shows in
// the note log, on standard output and in the success marker.
#include <cstdint>
#include <cstdio>
#include <string>

#include "NoteLog.h"
#include "NumberText.h"
#include "PelorinRun.h"

namespace
{
constexpr int ARGUMENT_COUNT = 5;
constexpr int32_t TYPE_UPDATE = 1;
constexpr int32_t TYPE_REBOOT = 2;
constexpr int32_t TYPE_RESET = 3;
constexpr const char USAGE[] = "usage:[exe][Type][MCUUpdateConfigFile][MCUUpdateFilePath][Timeout]";
constexpr const char BANNER[] = "========================\n Pelorin Ver 2.10 \n========================\n";
} // namespace

int main(int argc, char** argv)
{
    if (argc != ARGUMENT_COUNT) {
        puts(USAGE);
        return -1;
    }
    const int32_t type = readLong32(argv[1], 10);
    const int32_t timeout = readLong32(argv[4], 10);
    // A negative time-out would make every read of the controller wait for
    // ever while the watchdog keeps the camera alive.
    if (timeout < 0) {
        puts(USAGE);
        return -1;
    }
    removeNoteLog();
    printNote(BANNER);
    const std::string configPath = argv[2];
    const std::string imageDir = argv[3];
    if (type == TYPE_REBOOT)
        runReboot(configPath, imageDir, timeout);
    else if (type == TYPE_RESET)
        runReset(configPath, imageDir, timeout);
    else if (type == TYPE_UPDATE)
        runUpdate(configPath, imageDir, timeout);
    return 0;
}
