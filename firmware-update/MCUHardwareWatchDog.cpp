/*
 * Runs the watchdog-kicking thread. start opens the device and hands the descriptor to the thread,
 * and run polls the uptime and kicks once per interval. The thread closes the descriptor when it
 * ends normally, start closes it when the thread cannot start, and the destructor closes one left
 * behind.
 */
#include "MCUHardwareWatchDog.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "NoteLog.h"
#include "io/TimeValue.h"
#include "io/time_util.h"

namespace
{
constexpr int CHECK_PERIOD_SEC = 2;

/// Whole seconds of the monotonic uptime.
int uptimeSeconds()
{
    TimeValue now;
    getUptimeNow(now);
    return now.getSeconds();
}
} // namespace

MCUHardwareWatchDog::~MCUHardwareWatchDog()
{
    if (isRunning())
        stop();
    closeDevice();
}

int MCUHardwareWatchDog::start()
{
    // Opened before the running check, so a second start opens the device and closes it again.
    const int fd = ::open(DEVICE, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        puts("open(\"/dev/gpio_wtd\",O_WRONLY) error");
        return START_FAILED;
    }
    puts("open(\"/dev/gpio_wtd\",O_WRONLY) success");
    if (isRunning()) {
        puts("start GThreadWatchdog failed,\tGThreadWatchdog is running..");
        // The running thread keeps the descriptor it kicks with.
        ::close(fd);
        return START_RUNNING;
    }
    // A thread that had to be cancelled could not close its descriptor.
    closeDevice();
    // Set before the thread starts, so run's first kick uses this descriptor.
    m_nFd = fd;
    // Cleared so that a stopped watchdog can be started again.
    m_bStopRequested = false;
    if (KwThread::start() < 0) {
        printNote("start GThreadWatchdog failed..\n");
        closeDevice();
        return START_FAILED;
    }
    return 0;
}

int MCUHardwareWatchDog::stop()
{
    // The flag is set before waiting, so the loop ends at its next check, within one 2 s sleep.
    m_bStopRequested = true;
    return KwThread::stop();
}

int MCUHardwareWatchDog::run()
{
    signalStarted();
    int lastKick = uptimeSeconds();
    printNote("____start GThreadWatchdog thread\n");
    while (!m_bStopRequested) {
        const int now = uptimeSeconds();
        // Strictly greater: with 10 s and checks every 2 s, a last kick at 100 is followed by a
        // kick at 112, not 110, so kicks come about every 12 s.
        if (now - lastKick > KICK_INTERVAL_SEC) {
            lastKick = now;
            kick();
        }
        sleepFor(TimeValue(CHECK_PERIOD_SEC, 0));
    }
    // On a normal end the thread gives up the descriptor itself.
    closeDevice();
    return 0;
}

void MCUHardwareWatchDog::kick()
{
    printNote("MCUHardwareWatchDog send GPIO_SET_WTD\n");
    // A failed kick is not repeated before the next interval.
    if (ioctl(m_nFd, KICK_REQUEST, nullptr) != 0)
        printNote("MCUHardwareWatchDog send GPIO_SET_WTD error\n");
    else
        printNote("MCUHardwareWatchDog send GPIO_SET_WTD success\n");
}

void MCUHardwareWatchDog::closeDevice()
{
    if (m_nFd != -1) {
        ::close(m_nFd);
        m_nFd = -1;
    }
}
