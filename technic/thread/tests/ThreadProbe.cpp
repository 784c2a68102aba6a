// Test program: meets signals as a framework program with the fatal-signal
// handler installed would, so that tests can run it in a sandbox with the
// system's fixed log paths and command service.
// Usage: ThreadProbe abort|fault <noReboot>
//        ThreadProbe hangup|ignored|stranger|stdio-held|dump
//        ThreadProbe renamed|registered-by-main|renamed-by-main <name>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "io/TimeValue.h"
#include "io/time_util.h"
#include "system/SystemControl.h"
#include "thread/KwThread.h"
#include "thread/ThreadInfoManager.h"

namespace
{
// Output that must not wait in a stdio buffer (nor take stdout's lock).
void say(const char* text)
{
    (void)!write(STDOUT_FILENO, text, strlen(text));
}

// A framework thread that idles until told to quit.
class Sleeper : public KwThread
{
public:
    Sleeper() { setName("sleeper"); }
    ~Sleeper() override
    {
        m_bQuit = true;
        stop();
    }

protected:
    int run() override
    {
        signalStarted();
        while (!m_bQuit)
            sleepFor(TimeValue(0, 10000));
        return 0;
    }

private:
    std::atomic<bool> m_bQuit{false};
};

int afterSignal(int signal, int noReboot)
{
    ThreadInfoManager::installSignalHandlers("main", noReboot);
    raise(signal);
    say(getSystemRunningFlag() ? "returned flag=1\n" : "returned flag=0\n");
    return 0;
}

int hangup()
{
    ThreadInfoManager::installSignalHandlers("main", 1);
    raise(SIGHUP);
    say("ignored while running\n");
    setSystemRunningFlag(false, "probe");
    fflush(stdout);
    raise(SIGHUP);
    say(getSystemRunningFlag() ? "returned flag=1\n" : "returned flag=0\n");
    return 0;
}

int ignored()
{
    ThreadInfoManager::installSignalHandlers("main", 0);
    raise(SIGPIPE);
    raise(SIGINT);
    say(getSystemRunningFlag() ? "alive flag=1\n" : "alive flag=0\n");
    return 0;
}

// A thread the registry does not know.
int stranger()
{
    ThreadInfoManager::installSignalHandlers("main", 1);
    std::thread other([] { pthread_kill(pthread_self(), SIGABRT); });
    other.join();
    say("returned\n");
    return 0;
}

// Another thread holds stdout's lock while the signal comes: a handler that
// used stdio would wait for it.
int stdioHeld()
{
    ThreadInfoManager::installSignalHandlers("main", 1);
    std::atomic<bool> locked{false};
    std::atomic<bool> handled{false};
    std::thread holder([&] {
        flockfile(stdout);
        locked = true;
        for (int i = 0; i < 500 && !handled; ++i)
            sleepFor(TimeValue(0, 10000));
        funlockfile(stdout);
    });
    while (!locked)
        sleepFor(TimeValue(0, 1000));
    raise(SIGABRT);
    handled = true;
    say("handled\n");
    holder.join();
    return 0;
}

// The main thread renames itself, then meets a signal.
int renamed(const std::string& name)
{
    ThreadInfoManager::installSignalHandlers("main", 1);
    ThreadInfoManager::getInstance()->setThreadName(getThreadId(), name);
    raise(SIGABRT);
    say("returned\n");
    return 0;
}

// The main thread names another thread in the registry (registering it, or
// registering and then renaming it); that thread then meets a signal.
int namedByMain(const std::string& name, bool rename)
{
    ThreadInfoManager::installSignalHandlers("main", 1);
    std::promise<int> tid;
    std::promise<void> named;
    std::thread other([&] {
        tid.set_value(getThreadId());
        named.get_future().wait();
        raise(SIGABRT);
    });
    const int otherTid = tid.get_future().get();
    ThreadInfoManager& registry = *ThreadInfoManager::getInstance();
    registry.registerThread(otherTid, rename ? "worker" : name, other.native_handle());
    if (rename)
        registry.setThreadName(otherTid, name);
    named.set_value();
    other.join();
    registry.unregisterThread(otherTid);
    say("returned\n");
    return 0;
}

int dump()
{
    ThreadInfoManager::installSignalHandlers("main", 1);
    Sleeper sleeper;
    if (sleeper.start() != 0)
        return 3;
    setSystemRunningFlag(false, "probe");
    fflush(stdout);
    ThreadInfoManager::getInstance()->dumpTimeoutThreads();
    fflush(stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string scenario = argv[1];
    const int noReboot = argc > 2 ? atoi(argv[2]) : 1;
    if (scenario == "abort")
        return afterSignal(SIGABRT, noReboot);
    if (scenario == "fault")
        return afterSignal(SIGSEGV, noReboot);
    if (scenario == "hangup")
        return hangup();
    if (scenario == "ignored")
        return ignored();
    if (scenario == "stranger")
        return stranger();
    if (scenario == "stdio-held")
        return stdioHeld();
    if (scenario == "dump")
        return dump();
    const std::string name = argc > 2 ? argv[2] : "";
    if (scenario == "renamed")
        return renamed(name);
    if (scenario == "registered-by-main" || scenario == "renamed-by-main")
        return namedByMain(name, scenario == "renamed-by-main");
    return 2;
}
