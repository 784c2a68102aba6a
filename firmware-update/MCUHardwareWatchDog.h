#ifndef MCU_HARDWARE_WATCH_DOG_H
#define MCU_HARDWARE_WATCH_DOG_H

#include <atomic>

#include "thread/KwThread.h"

// Keeps the camera's hardware watchdog fed while the update runs: a thread
// that kicks the watchdog GPIO driver (/dev/gpio_wtd) whenever more than
// KICK_INTERVAL_SEC seconds of monotonic uptime have passed since the last
// kick, checking every 2 s.
//
// Owns the device descriptor from start until its thread ends (or, when the
// thread never ran, until destruction). start and stop are called from one
// thread, the owner's; the descriptor is set before the thread starts and
// given up by the thread, and the stop request is an atomic flag.
// Results: start 0, -11 already running, -12 device or thread failure;
// stop as KwThread::stop (0 once ended, -1 when a cancelled thread did not end in time).
class MCUHardwareWatchDog : public KwThread
{
public:
    static constexpr const char* DEVICE = "/dev/gpio_wtd";
    // The GPIO driver's GPIO_SET_WTD: read-write, type 'g', number 14, size 40.
    static constexpr unsigned long KICK_REQUEST = 0xC028670EUL;
    static constexpr int KICK_INTERVAL_SEC = 10;
    static constexpr int START_RUNNING = -11;
    static constexpr int START_FAILED = -12;

    MCUHardwareWatchDog() = default;
    /// Stops a running thread; closes a descriptor no thread took.
    ~MCUHardwareWatchDog() override;

    /// Opens the device and starts the thread.
    /// @returns 0 started; START_RUNNING when it runs already (the running
    /// thread keeps its descriptor); START_FAILED when the device cannot be
    /// opened or the thread not started (nothing stays open).
    int start();
    /// Asks the thread to end and waits for it. @returns KwThread::stop's result.
    int stop();

protected:
    /// The thread: kicks until asked to stop, then closes the device. @returns 0.
    int run() override;

private:
    /// Issues one kick and notes its outcome.
    void kick();
    void closeDevice();

    std::atomic<bool> m_bStopRequested{false};
    int m_nFd = -1;
};

#endif
