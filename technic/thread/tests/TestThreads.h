#ifndef TEST_THREADS_H
#define TEST_THREADS_H

#include <pthread.h>
#include <time.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Eventually.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "thread/KwThread.h"

// Helpers of the thread tests.

using Clock = std::chrono::steady_clock;

/// Waits about the time, taking a pending cancellation only at
/// pthread_testcancel, never inside a blocking call (the raw system call is no
/// cancellation point). A cancellation that lands inside a blocking call is
/// where the test tools stumble: under qemu-arm it now and then ends the
/// thread without unwinding its stack, ThreadSanitizer loses track of a
/// thread cancelled inside nanosleep or poll, and AddressSanitizer of one whose
/// cancelled frames hold guarded locals (so the time lives in thread-local
/// storage here).
inline void pause(int milliseconds)
{
    static thread_local timespec duration;
    duration.tv_sec = milliseconds / 1000;
    duration.tv_nsec = milliseconds % 1000 * 1000000L;
    pthread_testcancel();
    syscall(SYS_nanosleep, &duration, nullptr);
    pthread_testcancel();
}

inline long millisecondsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A KwThread whose run is the test's body. The body sees the thread, can
// wait for quit(), and records its POSIX handle for the kill line.
class TestThread : public KwThread
{
public:
    using Body = std::function<int(TestThread&)>;

    explicit TestThread(Body body, const std::string& name = "tester") : m_body(std::move(body)) { setName(name); }
    ~TestThread() override
    {
        quit();
        stop();
    }

    void quit() { m_bQuit = true; }
    bool quitting() const { return m_bQuit; }
    /// Waits until quit() or forever, in steps that are cancellation points.
    void waitForQuit()
    {
        while (!m_bQuit)
            pause(10);
    }
    long handle() const { return m_nHandle; }

protected:
    int run() override
    {
        m_nHandle = static_cast<long>(pthread_self());
        return m_body(*this);
    }

private:
    Body m_body;
    std::atomic<bool> m_bQuit{false};
    std::atomic<long> m_nHandle{0};
};

#endif
