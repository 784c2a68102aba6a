#include "PelorinRun.h"

#include "MCUHardwareWatchDog.h"
#include "NoteLog.h"
#include "Pelorin.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "system/DiskManager.h"

namespace
{
/// @returns 1 when the Pelorin is set up and its configuration read, else 0.
int initPelorin(Pelorin& pelorin, const std::string& configPath, const std::string& imageDir, int timeout)
{
    pelorin.setConfigFile(configPath);
    pelorin.setUpdateFilePath(imageDir);
    pelorin.setTimeout(timeout);
    return pelorin.init();
}
} // namespace

int runUpdate(const std::string& configPath, const std::string& imageDir, int timeout)
{
    // A marker of an earlier run must not read as this run's success, even
    // when this one cannot start.
    removeSuccessMarker();
    Pelorin pelorin;
    if (initPelorin(pelorin, configPath, imageDir, timeout) != 1)
        return 0;
    MCUHardwareWatchDog watchdog;
    // The update goes on without the watchdog device.
    watchdog.start();
    for (int attempt = 1;; ++attempt) {
        if (pelorin.update() == 1) {
            createSuccessMarker();
            printNote("update seccess!\n\n\n\n");
            watchdog.stop();
            return 1;
        }
        removeSuccessMarker();
        printNote("update failed!\n\n\n\n");
        if (attempt == UPDATE_ATTEMPTS) {
            watchdog.stop();
            return 0;
        }
        sleepFor(TimeValue(ATTEMPT_PAUSE_SEC, 0));
    }
}

int runReboot(const std::string& configPath, const std::string& imageDir, int timeout)
{
    Pelorin pelorin;
    if (initPelorin(pelorin, configPath, imageDir, timeout) != 1)
        return 0;
    return pelorin.reboot();
}

int runReset(const std::string& configPath, const std::string& imageDir, int timeout)
{
    Pelorin pelorin;
    if (initPelorin(pelorin, configPath, imageDir, timeout) != 1)
        return 0;
    return pelorin.reset();
}

int createSuccessMarker()
{
    return DiskManager::createFile(SUCCESS_MARKER);
}

int removeSuccessMarker()
{
    return DiskManager::removeFile(SUCCESS_MARKER);
}
