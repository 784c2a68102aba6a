// A test program around the watchdog kicker, run in a sandbox whose platform
// layer answers and records the kicks. Each argument is one step:
//   start      start the kicker, print "start=<result>"
//   stop       stop it, print "stop=<result> <milliseconds it took>"
//   sleep:<s>  sleep that many seconds
//   fds        print "fds=" and the descriptors open on the watchdog device
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "MCUHardwareWatchDog.h"

namespace
{
/// The descriptors open on the watchdog device, as " 3 5".
std::string watchdogDescriptors()
{
    std::string list;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return " none";
    while (const dirent* entry = readdir(folder)) {
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == MCUHardwareWatchDog::DEVICE)
            list += std::string(" ") + entry->d_name;
    }
    closedir(folder);
    return list;
}
} // namespace

int main(int argc, char** argv)
{
    MCUHardwareWatchDog watchdog;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        if (step == "start") {
            printf("start=%d\n", watchdog.start());
        } else if (step == "stop") {
            const auto begin = std::chrono::steady_clock::now();
            const int result = watchdog.stop();
            const auto took = std::chrono::steady_clock::now() - begin;
            printf("stop=%d %lld\n", result,
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
        } else if (step.compare(0, 6, "sleep:") == 0) {
            std::this_thread::sleep_for(std::chrono::seconds(atoi(step.c_str() + 6)));
        } else if (step == "fds") {
            printf("fds=%s\n", watchdogDescriptors().c_str());
        }
        fflush(stdout);
    }
    return 0;
}
