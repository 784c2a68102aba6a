/*
 * Runs a framework worker thread. start takes the object mutex, runs setup in the caller's thread,
 * marks the record RUNNING and starts the KwThread, whose thread enters run. run records its id,
 * sends a heartbeat and loops over cycle until the state leaves RUNNING, the system flag falls,
 * cycle returns non-zero or the pass limit runs out; it then marks the record STOPPED and sends a
 * final heartbeat. stop, under the same mutex, sets STOPPED, ends the thread through
 * KwThread::stop and runs teardown at most once per setup. Each heartbeat opens the class-wide
 * FIFO path afresh.
 */
#include "thread/GThread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/KwMutexGuard.h"
#include "core/KwNew.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "log/Logger.h"
#include "system/SystemControl.h"
#include "text/value_convert.h"
#include "thread/GThreadFIFOComm.h"

// Empty until the first constructor or setThreadFifoName fills it; read and written only under
// g_fifoNameLock.
char GThread::m_ThreadFifoName[128] = {};

namespace
{
constexpr unsigned EXCEPTION_LOG_MAX_BYTES = 10240;
constexpr int EXCEPTION_LOG_BACKUPS = 1;
// A heartbeat goes out when more than this many seconds have passed since the last.
constexpr int HEARTBEAT_INTERVAL_SEC = 60;
// sendFinalHeartbeat stops at the first of these tries that returns 0.
constexpr int FINAL_HEARTBEAT_TRIES = 3;

// Guards GThread::m_ThreadFifoName; constant-initialised, so usable at any time.
std::mutex g_fifoNameLock;

// Prints an assertion-style line to stderr under the program's short name and aborts, whatever the
// build settings.
[[noreturn]] void failFifoNameAssertion()
{
    fprintf(stderr,
            "%s: GThread:399: static void GThread::setThreadFifoName(const char*): Assertion `__null != "
            "p_ThreadFifoName && strlen(p_ThreadFifoName) < sizeof(m_ThreadFifoName)' failed.\n",
            program_invocation_short_name);
    abort();
}
} // namespace

GThread::GThread(const function<int>& cycle, const std::string& name, const function<int>& setup,
                 const function<int>& teardown)
    : m_setup(setup), m_teardown(teardown), m_cycle(cycle), m_pInfo(new ("GThread", 88) GThreadInfo(0, name))
{
    // Sets the record's time-out and KwThread's stop time-out together; start multiplies the
    // latter by 1000 when it waits for a thread on its way out.
    setTimeout(DEFAULT_TIMEOUT_SEC);
    setName(name);
    m_mutex.init();
    // Only a construction that finds the path empty installs the default, so a path set earlier by
    // setThreadFifoName is kept.
    std::lock_guard<std::mutex> lock(g_fifoNameLock);
    if (m_ThreadFifoName[0] == '\0')
        snprintf(m_ThreadFifoName, sizeof m_ThreadFifoName, "%s", DEFAULT_FIFO_NAME);
}

GThread::~GThread() noexcept
{
    if (isRunning()) {
        const std::string text =
            "force stop thread(" + getName() + "," + toText(static_cast<int>(m_pInfo->getThreadId())) + ")";
        puts(text.c_str());
        writeExceptionLog(text);
        stop();
    }
    // A thread that could not be ended still runs on this object's members.
    waitForEnd(-1);
}

bool GThread::start()
{
    try {
        KwMutexGuard guard(m_mutex, "GThread", 131);
        if (isRunning()) {
            if (m_pInfo->getState() == GThreadInfo::STATE_RUNNING)
                return true;
            // The loop has ended and the thread is on its way out (its last
            // heartbeats): nothing would run, so wait for the end and start anew.
            if (!waitForEnd(getStopTimeout() * 1000))
                return false;
        }
        m_nTick.store(0, std::memory_order_relaxed);
        m_nCycleCount.store(0, std::memory_order_relaxed);
        // Marked before setup runs, so a setup that returns non-zero or throws still gets its
        // teardown at the next stop that ends the thread.
        m_bSetupDone = true;
        const int result = m_setup();
        if (result != 0) {
            writeExceptionLog(threadText(::getThreadId()) + " setup failed. result= " + toText(result));
            return false;
        }
        // RUNNING is set before the thread starts, because runLoop's condition would otherwise see
        // STOPPED and end on its first check.
        m_pInfo->setState(GThreadInfo::STATE_RUNNING);
        if (KwThread::start() < 0) {
            m_pInfo->setState(GThreadInfo::STATE_STOPPED);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        stopSystemAfter(threadText(::getThreadId()) + " setup exception,massage[" + error.what() + "]",
                        "GThread setup exception.");
        return false;
    }
}

bool GThread::stop()
{
    try {
        KwMutexGuard guard(m_mutex, "GThread", 174);
        // STOPPED is set first because runLoop checks it on each pass, so the loop ends after at
        // most one more pass (one 1 s sleep or one cycle call).
        m_pInfo->setState(GThreadInfo::STATE_STOPPED);
        // A thread that could not be ended still calls cycle: no teardown
        // beneath it; setup stays done for a later stop.
        if (KwThread::stop() != 0)
            return false;
        // A pass limit set with setRunCount is dropped here, so a later start runs without a limit
        // unless the limit is set again.
        m_nRemainingCycles.store(0, std::memory_order_relaxed);
        m_nTick.store(0, std::memory_order_relaxed);
        // A second stop, or a stop without a start, returns true without calling teardown.
        if (!m_bSetupDone)
            return true;
        m_bSetupDone = false;
        const int result = m_teardown();
        if (result == 0)
            return true;
        writeExceptionLog(threadText(static_cast<int>(m_pInfo->getThreadId())) +
                          " teardown failed,result=" + toText(result));
        return false;
    } catch (const std::exception& error) {
        stopSystemAfter(threadText(static_cast<int>(m_pInfo->getThreadId())) + " teardown exception,massage[" +
                            error.what() + "]",
                        "GThread teardown exception.");
        return false;
    }
}

void GThread::setTimeout(int seconds)
{
    m_pInfo->setTimeout(static_cast<unsigned>(seconds));
    setStopTimeout(seconds);
}

int GThread::heartbeatNow()
{
    // The record's name changes only when the thread was renamed.
    if (m_pInfo->getName() != getName())
        m_pInfo->setName(getName());
    return sendHeartbeat(m_pInfo);
}

int GThread::sendHeartbeat(const SafePointer<GThreadInfo>& info)
{
    // Checked before anything is opened: with heartbeats off the pipe is never touched and 0 comes
    // back.
    if (!m_bHeartbeatEnabled.load(std::memory_order_relaxed))
        return 0;
    // A fresh write end for each heartbeat; its non-blocking open fails, giving -202, while no
    // monitor has the read end open.
    GThreadFIFOComm channel(getThreadFifoName(), FIFOChannel::MODE_WRITE);
    if (!channel.open())
        return -202;
    const int result = channel.send(info);
    channel.close();
    return result;
}

void GThread::setThreadFifoName(const char* p_ThreadFifoName)
{
    // Checked in every build: a longer path does not fit the array.
    if (p_ThreadFifoName == nullptr || strlen(p_ThreadFifoName) >= sizeof m_ThreadFifoName)
        failFifoNameAssertion();
    std::lock_guard<std::mutex> lock(g_fifoNameLock);
    snprintf(m_ThreadFifoName, sizeof m_ThreadFifoName, "%s", p_ThreadFifoName);
}

void GThread::writeExceptionLog(const std::string& text)
{
    Logger::writeOnce(EXCEPTION_LOG, "ThreadException", text.c_str(), EXCEPTION_LOG_MAX_BYTES,
                      EXCEPTION_LOG_BACKUPS);
}

std::string GThread::toText(int value)
{
    std::string text;
    valueToString(value, text);
    return text;
}

int GThread::doNothing()
{
    return 0;
}

int GThread::run()
{
    // The record names the worker before start returns, so texts of a stop
    // that follows at once carry its id.
    m_pInfo->setThreadId(static_cast<unsigned>(getThreadId()));
    signalStarted();
    sendHeartbeat(m_pInfo);
    runLoop();
    // STOPPED precedes the final heartbeat, whichever condition ended the loop, so the monitor's
    // last record shows the thread as not running.
    m_pInfo->setState(GThreadInfo::STATE_STOPPED);
    sendFinalHeartbeat();
    // Clears a limit left over when the loop ended before the count ran out, for example through a
    // non-zero cycle result.
    m_nRemainingCycles.store(0, std::memory_order_relaxed);
    return 0;
}

void GThread::runLoop()
{
    try {
        TimeValue now;
        getUptimeNow(now);
        int lastBeat = now.getSeconds();
        while (m_pInfo->getState() == GThreadInfo::STATE_RUNNING && getSystemRunningFlag()) {
            // With idle ticks n, cycle runs on ticks 0, n+1, 2(n+1) and so on, and the other
            // passes sleep 1 s; for example, n = 2 gives call, sleep, sleep, call.
            if (isCycleTick()) {
                m_nLastResult.store(m_cycle(), std::memory_order_relaxed);
                m_nCycleCount.store(m_nCycleCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            } else {
                sleepFor(TimeValue(1, 0));
            }
            m_nTick.store(m_nTick.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            // Only cycle calls change this value. The first pass after each start is a cycle call
            // (tick 0), so a non-zero result left by the last run is overwritten before it is
            // tested.
            if (m_nLastResult.load(std::memory_order_relaxed) != 0)
                break;
            getUptimeNow(now);
            // Uptime is counted in whole seconds and the test is strictly greater, so beats are at
            // least 61 s apart.
            if (now.getSeconds() - lastBeat > HEARTBEAT_INTERVAL_SEC) {
                sendHeartbeat(m_pInfo);
                lastBeat = now.getSeconds();
            }
            // Counts passes, not cycle calls: with a limit of 3 the loop ends after its third
            // pass, whether that pass called cycle or slept.
            const uint32_t remaining = m_nRemainingCycles.load(std::memory_order_relaxed);
            if (remaining != 0) {
                m_nRemainingCycles.store(remaining - 1, std::memory_order_relaxed);
                if (remaining == 1)
                    break;
            }
        }
    } catch (const std::exception& error) {
        stopSystemAfter(threadText(static_cast<int>(m_pInfo->getThreadId())) + " running exception,message[" +
                            error.what() + "]",
                        "GThread running exception.");
    }
}

bool GThread::isCycleTick() const
{
    const uint64_t period = static_cast<uint64_t>(m_nIdleTicks.load(std::memory_order_relaxed)) + 1;
    return m_nTick.load(std::memory_order_relaxed) % period == 0;
}

void GThread::sendFinalHeartbeat()
{
    for (int i = 0; i < FINAL_HEARTBEAT_TRIES; ++i) {
        if (sendHeartbeat(m_pInfo) == 0)
            return;
    }
}

std::string GThread::threadText(int tid) const
{
    return "thread(" + getName() + "," + toText(tid) + ")";
}

void GThread::stopSystemAfter(const std::string& text, const char* reason)
{
    writeExceptionLog(text);
    sleepFor(TimeValue(1, 0));
    setSystemRunningFlag(false, reason);
}

std::string GThread::getThreadFifoName()
{
    std::lock_guard<std::mutex> lock(g_fifoNameLock);
    // Returns a copy made under the lock, so a concurrent setThreadFifoName cannot change the text
    // while a heartbeat opens it.
    return m_ThreadFifoName;
}
