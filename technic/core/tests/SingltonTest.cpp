#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>

#include "core/KwMutex.h"
#include "core/KwMutexIDAlloc.h"
#include "core/NullKwMutexChecker.h"
#include "core/Singlton.h"
#include "core/SingltonRegistry.h"

namespace
{
// Where the test singletons write their names when deleted (a pipe in a child).
int g_deletionLog = -1;

void logDeletion(const char* name)
{
    if (g_deletionLog >= 0) {
        std::string line = std::string(name) + "\n";
        ssize_t written = write(g_deletionLog, line.data(), line.size());
        (void)written;
    }
}

template <int N>
class Numbered : public Singlton<Numbered<N> >
{
public:
    static Numbered* create() { return new Numbered; }
    ~Numbered() override
    {
        m_nAlive = 0;
        logDeletion(("Numbered" + std::to_string(N)).c_str());
    }
    int alive() const { return m_nAlive; }

private:
    int m_nAlive = 0x1234;
};

// Runs body in a child process that then exits normally, and returns what
// the child wrote to the deletion log.
template <class Body>
std::string runChild(Body body)
{
    int fds[2];
    EXPECT_EQ(0, pipe(fds));
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        g_deletionLog = fds[1];
        body();
        exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return text;
}

class LoggingSingleton : public ISinglton
{
public:
    explicit LoggingSingleton(const char* name) : m_pName(name) {}
    ~LoggingSingleton() override { logDeletion(m_pName); }

private:
    const char* m_pName;
};
} // namespace

TEST(Singlton, GetInstanceReturnsOneObject)
{
    Numbered<1>* first = Numbered<1>::getInstance();
    EXPECT_EQ(first, Numbered<1>::getInstance());
    EXPECT_EQ(0x1234, first->alive());
}

TEST(Singlton, ExitDeletesNewestFirst)
{
    std::string order = runChild([] {
        Numbered<2>::getInstance();
        Numbered<3>::getInstance();
        Numbered<4>::getInstance();
    });
    EXPECT_EQ("Numbered4\nNumbered3\nNumbered2\n", order);
}

namespace
{
// Like the thread registry: a singleton that embeds a KwMutex, whose
// destructor returns the mutex's key to the key allocator.
class MutexOwner : public Singlton<MutexOwner>
{
public:
    static MutexOwner* create() { return new MutexOwner; }
    ~MutexOwner() override { logDeletion(KwMutexIDAlloc::getInstance()->getWordCount() == 10 ? "owner" : "?"); }

private:
    KwMutex m_mutex;
};
} // namespace

TEST(Singlton, KeyAllocatorMadeInsideAnotherSingletonOutlivesIt)
{
    std::string order = runChild([] { MutexOwner::getInstance(); });
    EXPECT_EQ("owner\n", order);
}

TEST(SingltonRegistry, DeletesNewestFirstAndPassesOverNullEntries)
{
    std::string order = runChild([] {
        {
            SingltonRegistry registry;
            registry.add(new LoggingSingleton("first"));
            registry.add(nullptr);
            registry.add(new LoggingSingleton("second"));
        }
        g_deletionLog = -1;
    });
    EXPECT_EQ("second\nfirst\n", order);
}

namespace
{
// Made before the registry, so exit destroys it after the registry has
// deleted every singleton: it then asks for one again.
struct LateUser
{
    ~LateUser()
    {
        Numbered<6>* late = Numbered<6>::getInstance();
        logDeletion(late->alive() == 0x1234 ? "late instance is live" : "late instance is freed");
    }
};
} // namespace

TEST(Singlton, GetInstanceAfterExitTeardownNeverReturnsTheDeletedObject)
{
    std::string order = runChild([] {
        static LateUser lateUser;
        Numbered<6>::getInstance();
    });
    EXPECT_EQ("Numbered6\nlate instance is live\n", order);
}

TEST(Singlton, MutexDestroyedAfterTheRegistryStillReturnsItsKey)
{
    // The first KwMutex creates the registry inside its own construction, so a
    // static one is destroyed after the key allocator has been deleted.
    std::string order = runChild([] {
        static KwMutex lateMutex;
        logDeletion("made");
    });
    EXPECT_EQ("made\n", order);
}

namespace
{
// A singleton whose first creation fails, as an allocation failure would.
class FailsOnce : public Singlton<FailsOnce>
{
public:
    static FailsOnce* create()
    {
        if (s_bFailNext) {
            s_bFailNext = false;
            throw std::bad_alloc();
        }
        return new FailsOnce;
    }
    ~FailsOnce() override { logDeletion("FailsOnce"); }

private:
    static inline bool s_bFailNext = true;
};
} // namespace

TEST(Singlton, FailedCreationReleasesTheCreationLock)
{
    // In a child with an alarm: a creation lock left held would block the
    // second call for ever (the lock is not recursive).
    std::string order = runChild([] {
        alarm(10);
        bool thrown = false;
        try {
            FailsOnce::getInstance();
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        logDeletion(thrown ? "failed" : "did not fail");
        FailsOnce::getInstance();
    });
    EXPECT_EQ("failed\nFailsOnce\n", order);
}
