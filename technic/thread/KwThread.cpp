#include "thread/KwThread.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>

#include "core/KwMutexGuard.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "log/SystemLogger.h"
#include "system/SystemControl.h"
#include "thread/ThreadInfoManager.h"

namespace
{
constexpr int STOP_POLLS_PER_SECOND = 10;
constexpr useconds_t STOP_POLL_US = 100000;

// The state mutex as a standard lockable, for waits on the state condition.
class StateLock
{
public:
    StateLock(KwMutex& mutex, int line) : m_mutex(mutex), m_nLine(line) {}
    void lock() { m_mutex.lock("KwThread", m_nLine); }
    void unlock() { m_mutex.unlock(KwMutexGuard::RELEASE_FILE, KwMutexGuard::RELEASE_LINE); }

private:
    KwMutex& m_mutex;
    int m_nLine;
};

// Creation attributes: detached; above the default priority, round-robin
// scheduling at the lowest real-time priority, set explicitly (a thread
// otherwise inherits its creator's policy).
class ThreadAttributes
{
public:
    explicit ThreadAttributes(int priority) : m_bValid(pthread_attr_init(&m_attributes) == 0)
    {
        if (!m_bValid)
            return;
        pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_DETACHED);
        if (priority > KwThread::DEFAULT_PRIORITY) {
            sched_param parameters = {};
            parameters.sched_priority = sched_get_priority_min(SCHED_RR);
            pthread_attr_setinheritsched(&m_attributes, PTHREAD_EXPLICIT_SCHED);
            pthread_attr_setschedpolicy(&m_attributes, SCHED_RR);
            pthread_attr_setschedparam(&m_attributes, &parameters);
        }
    }
    ~ThreadAttributes()
    {
        if (m_bValid)
            pthread_attr_destroy(&m_attributes);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    const pthread_attr_t* get() const { return m_bValid ? &m_attributes : nullptr; }

private:
    pthread_attr_t m_attributes;
    bool m_bValid;
};
} // namespace

// The end of a run, recorded when the thread exits, however it ends: by
// returning, by a cancellation that unwinds its stack, or by one that cannot
// unwind it (libc then ends the thread at once; the stack's own guards are
// then not released, but the thread still leaves the registry and its
// object). One per thread, destroyed by the thread's exit.
class KwThread::ExitRecord
{
public:
    ExitRecord() = default;
    ExitRecord(const ExitRecord&) = delete;
    ExitRecord& operator=(const ExitRecord&) = delete;
    ~ExitRecord()
    {
        if (m_pThread != nullptr)
            m_pThread->finishRun(m_nTid, m_bReturned, m_nResult);
    }

    void arm(KwThread& thread, int tid)
    {
        m_pThread = &thread;
        m_nTid = tid;
    }
    void setResult(int result)
    {
        m_nResult = result;
        m_bReturned = true;
    }

private:
    KwThread* m_pThread = nullptr;
    int m_nTid = 0;
    int m_nResult = 0;
    bool m_bReturned = false;
};

KwThread::~KwThread()
{
    stop();
    waitForEnd(-1);
}

int KwThread::start()
{
    {
        KwMutexGuard guard(m_stateMutex, "KwThread", 79);
        if (m_bRunning)
            return -5;
        m_bRunning = true;
        m_bStartSignalled = false;
    }
    ThreadAttributes attributes(m_nPriority);
    {
        // Held while the thread is created: its first step waits here until
        // the handle is stored.
        KwMutexGuard guard(m_stateMutex, "KwThread", 99);
        pthread_t handle = 0;
        if (attributes.get() == nullptr || pthread_create(&handle, attributes.get(), entry, this) != 0) {
            m_bRunning = false;
            m_stateChanged.notify_all();
            return -2;
        }
        m_handle = handle;
    }
    StateLock state(m_stateMutex, 133);
    std::unique_lock<StateLock> lock(state);
    m_stateChanged.wait(lock, [this] { return m_bStartSignalled || !m_bRunning; });
    return 0;
}

int KwThread::stop()
{
    const int polls = m_nStopTimeoutSec.load(std::memory_order_relaxed) * STOP_POLLS_PER_SECOND;
    for (int i = 0; isRunning(); ++i) {
        if (!getSystemRunningFlag()) {
            sleepFor(TimeValue(1, 0));
            break;
        }
        if (i >= polls)
            break;
        usleep(STOP_POLL_US);
    }
    if (!isRunning())
        return 0;
    SystemLogger::log("KilledThread", m_strName.c_str(), "KwThread", 156);
    return kill();
}

int KwThread::kill()
{
    StateLock state(m_stateMutex, 167);
    std::unique_lock<StateLock> lock(state);
    if (m_handle == 0)
        return 0;
    // The handle is the camera's 32-bit value or the host's whole one.
    printf("!!!!!!!!!!!!kill thread(%s,%ld,%d)\n", m_strName.c_str(), static_cast<long>(m_handle), getThreadId());
    // Under the state mutex the thread cannot have ended: its handle is still its own.
    if (m_bRunning)
        pthread_cancel(m_handle);
    // It ends at its next cancellation point; until then it runs on this object.
    const bool ended = m_stateChanged.wait_for(lock, std::chrono::milliseconds(KILL_WAIT_MS),
                                               [this] { return !m_bRunning; });
    return ended ? 0 : -1;
}

void KwThread::signalStarted()
{
    KwMutexGuard guard(m_stateMutex, "KwThread", 244);
    m_bStartSignalled = true;
    m_stateChanged.notify_all();
}

bool KwThread::isRunning()
{
    KwMutexGuard guard(m_stateMutex, "KwThread", 187);
    return m_bRunning;
}

int KwThread::getResult()
{
    KwMutexGuard guard(m_stateMutex, "KwThread", 197);
    return m_bRunning ? 0 : m_nResult;
}

int KwThread::getMinPriority()
{
    return sched_get_priority_min(SCHED_RR);
}

int KwThread::getMaxPriority()
{
    return sched_get_priority_max(SCHED_RR);
}

bool KwThread::waitForEnd(int timeoutMs)
{
    StateLock state(m_stateMutex, 250);
    std::unique_lock<StateLock> lock(state);
    const auto ended = [this] { return !m_bRunning; };
    if (timeoutMs < 0) {
        m_stateChanged.wait(lock, ended);
        return true;
    }
    return m_stateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended);
}

void* KwThread::entry(void* argument)
{
    KwThread& self = *static_cast<KwThread*>(argument);
    // The bookkeeping around run is not to be cut short by a cancellation.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    std::string name;
    {
        KwMutexGuard guard(self.m_stateMutex, "KwThread", 214);
        self.m_bRunning = true;
        name = self.m_strName;
    }
    const int tid = ::getThreadId();
    self.m_nTid.store(tid, std::memory_order_relaxed);
    ThreadInfoManager::getInstance()->registerThread(tid, name, pthread_self());
    static thread_local ExitRecord exitRecord;
    exitRecord.arm(self, tid);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    exitRecord.setResult(self.runCatching());
    return nullptr;
}

void KwThread::finishRun(int tid, bool returned, int result)
{
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    ThreadInfoManager::getInstance()->unregisterThread(tid);
    KwMutexGuard guard(m_stateMutex, "KwThread", 233);
    m_handle = 0;
    // A cancelled thread leaves the result as it was.
    if (returned)
        m_nResult = result;
    m_bRunning = false;
    // The last touch of the object: once the mutex is free, it may go.
    m_stateChanged.notify_all();
}

int KwThread::runCatching()
{
    // No catch-all: a cancellation's unwinding must go on to the thread's end.
    try {
        return run();
    } catch (const std::exception&) {
        return -1;
    }
}
