/*
 * Tests FileLock, which takes and releases a record lock on an open descriptor in a given mode.
 * Such locks belong to a process, so each holder runs in a child built from holdLock and reports
 * its progress over a Channel as single letters. heldLock then asks, from the test's own process,
 * which lock another process holds. The tests check shared and exclusive modes, the exact byte
 * range, the retry after a signal, that destruction alone does not unlock, and the message thrown
 * for a bad descriptor.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "CapturedOutput.h"
#include "ForkedChild.h"
#include "ScopedTempDir.h"
#include "core/PrintSwitch.h"
#include "io/FileLock.h"

namespace
{
// Long enough for a process that could take a lock to have taken it.
constexpr int STILL_WAITING_MS = 300;

// Takes the lock in the given mode, reports 'L', waits for the go, unlocks,
// reports 'U', waits for the go again and ends. Reports 'S' just before locking.
std::function<int(const Channel&)> holdLock(const std::string& path, int mode)
{
    // Path and mode are captured by value because the returned lambda outlives this call.
    return [path, mode](const Channel& test) {
        const int fd = open(path.c_str(), O_RDWR);
        FileLock lock(fd, mode);
        // 'S' comes before the lock call so the test can tell a child blocked in the lock from one
        // that has not started.
        test.send('S');
        lock.lock("Holder", 10);
        test.send('L');
        test.receive(-1);
        lock.unlock("Holder", 12);
        test.send('U');
        test.receive(-1);
        close(fd);
        return 0;
    };
}

// The lock another process holds on byte 0, as F_GETLK reports it.
struct flock heldLock(const std::string& path)
{
    // F_GETLK takes no lock. It fills probe with a lock held by another process that would
    // conflict, or sets l_type to F_UNLCK. A write-lock probe conflicts with any lock, and the
    // zeroed start and length cover the whole file, so read locks show as well. A lock held by
    // this process itself is never reported.
    const int fd = open(path.c_str(), O_RDWR);
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    fcntl(fd, F_GETLK, &probe);
    close(fd);
    return probe;
}

// Does nothing; it exists so that SIGUSR1 interrupts the blocked lock call instead of ending the
// process.
void onSignal(int) {}

class FileLockTest : public testing::Test
{
protected:
    // holdLock opens the file without O_CREAT, so the file must exist before any child starts.
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        m_strPath = m_dir.file("locked.xml");
        FILE* file = fopen(m_strPath.c_str(), "w");
        ASSERT_NE(nullptr, file);
        fputs("<Configure name=\"x\"/>\n", file);
        fclose(file);
    }
    // Turns the print switch back on, since one test turns it off, even when that test stops part
    // way.
    void TearDown() override { setPrintEnabled(true); }

    ScopedTempDir m_dir;
    std::string m_strPath;
};
} // namespace

// Both readers reach 'L' while the other holds its lock, so their locks are shared. The writer
// then sends 'S' but no 'L' within STILL_WAITING_MS while two readers, and then one, still hold
// their locks. Only after both unlock does it get the lock, which is reported as a write lock
// owned by its pid.
TEST_F(FileLockTest, SharedLocksProceedTogetherAndTheExclusiveOneWaits)
{
    Child readerA(holdLock(m_strPath, FileLock::MODE_READ));
    Child readerB(holdLock(m_strPath, FileLock::MODE_READ));
    ASSERT_EQ('S', readerA.receive());
    ASSERT_EQ('L', readerA.receive());
    ASSERT_EQ('S', readerB.receive());
    ASSERT_EQ('L', readerB.receive());
    EXPECT_EQ(F_RDLCK, heldLock(m_strPath).l_type);

    Child writer(holdLock(m_strPath, 1));
    ASSERT_EQ('S', writer.receive());
    EXPECT_EQ(0, writer.receive(STILL_WAITING_MS));
    readerA.send('g');
    ASSERT_EQ('U', readerA.receive());
    EXPECT_EQ(0, writer.receive(STILL_WAITING_MS));
    readerB.send('g');
    ASSERT_EQ('U', readerB.receive());
    ASSERT_EQ('L', writer.receive());

    const struct flock held = heldLock(m_strPath);
    EXPECT_EQ(F_WRLCK, held.l_type);
    EXPECT_EQ(writer.pid(), held.l_pid);
    writer.send('g');
    ASSERT_EQ('U', writer.receive());
    EXPECT_EQ(F_UNLCK, heldLock(m_strPath).l_type);

    // Each child waits for a second go after unlocking, and only then closes and exits with 0.
    for (Child* child : {&readerA, &readerB, &writer}) {
        child->send('g');
        EXPECT_EQ(0, child->finish());
    }
}

// Mode 2 gives a read lock, while 0, 1, 3 and -1 all give a write lock, so any value other than 2
// counts as exclusive.
TEST_F(FileLockTest, ModeTwoIsSharedEveryOtherModeExclusive)
{
    const struct
    {
        int mode;
        short type;
    } cases[] = {{2, F_RDLCK}, {0, F_WRLCK}, {1, F_WRLCK}, {3, F_WRLCK}, {-1, F_WRLCK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Child holder(holdLock(m_strPath, c.mode));
        ASSERT_EQ('S', holder.receive());
        ASSERT_EQ('L', holder.receive());
        // Exactly the first byte.
        const struct flock held = heldLock(m_strPath);
        EXPECT_EQ(c.type, held.l_type);
        EXPECT_EQ(0, held.l_start);
        EXPECT_EQ(1, held.l_len);
        EXPECT_EQ(holder.pid(), held.l_pid);
        holder.send('g');
        ASSERT_EQ('U', holder.receive());
        holder.send('g');
        EXPECT_EQ(0, holder.finish());
    }
}

// The waiter installs its handler inside the child and then runs holdLock there, so it blocks on
// the lock the holder keeps.
TEST_F(FileLockTest, SignalDuringTheWaitPrintsLockWaitAndWaitsAgain)
{
    Child holder(holdLock(m_strPath, 1));
    ASSERT_EQ('S', holder.receive());
    ASSERT_EQ('L', holder.receive());

    Child waiter([this](const Channel& test) {
        struct sigaction action{};
        action.sa_handler = onSignal; // no SA_RESTART: the wait must see the signal
        sigaction(SIGUSR1, &action, nullptr);
        return holdLock(m_strPath, 1)(test);
    });
    ASSERT_EQ('S', waiter.receive());

    // The waiter may not be inside the wait yet: signal until it says so.
    std::string printed;
    // A signal is sent only while nothing has been printed, so a waiter already in the wait gets
    // one signal and prints one line. Up to 30 rounds of STILL_WAITING_MS allow for a slow start.
    for (int attempt = 0; attempt < 30 && printed.find('\n') == std::string::npos; ++attempt) {
        if (printed.empty())
            kill(waiter.pid(), SIGUSR1);
        printed += waiter.output(STILL_WAITING_MS);
    }
    ASSERT_EQ("lock wait\n", printed);
    const auto sawWait = std::chrono::steady_clock::now();
    holder.send('g');
    ASSERT_EQ('U', holder.receive());

    // Free now, but the waiter only asks again after its one-second pause.
    ASSERT_EQ('L', waiter.receive());
    // 800 ms rather than a full second leaves room for the part of the pause that passed before
    // the message was read.
    EXPECT_GE(std::chrono::steady_clock::now() - sawWait, std::chrono::milliseconds(800));
    waiter.send('g');
    ASSERT_EQ('U', waiter.receive());
    waiter.send('g');
    EXPECT_EQ(0, waiter.finish());
    // The lock taken after the pause prints nothing more.
    EXPECT_EQ("", waiter.output(0));
    holder.send('g');
    EXPECT_EQ(0, holder.finish());
}

// The lock is taken inside a block, so FileLock is destroyed before 'D'. The test still sees the
// write lock then, and sees it gone only after the child closes the descriptor.
TEST_F(FileLockTest, DestroyingWithoutUnlockKeepsTheLockUntilClose)
{
    Child holder([this](const Channel& test) {
        const int fd = open(m_strPath.c_str(), O_RDWR);
        {
            FileLock lock(fd, 1);
            lock.lock("Holder", 20);
        }
        test.send('D');
        test.receive(-1);
        close(fd);
        test.send('C');
        test.receive(-1);
        return 0;
    });
    ASSERT_EQ('D', holder.receive());
    EXPECT_EQ(F_WRLCK, heldLock(m_strPath).l_type);
    holder.send('g');
    ASSERT_EQ('C', holder.receive());
    EXPECT_EQ(F_UNLCK, heldLock(m_strPath).l_type);
    holder.send('g');
    EXPECT_EQ(0, holder.finish());
}

TEST_F(FileLockTest, ClosedDescriptorThrowsTheCallersPlace)
{
    const struct
    {
        bool lock;
        bool printSwitch;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lock " << c.lock << ", print switch " << c.printSwitch);
        setPrintEnabled(c.printSwitch);
        CapturedOutput captured;
        // Closed after the capture has opened its own files, so the number stays free.
        const int fd = open(m_strPath.c_str(), O_RDWR);
        close(fd);
        FileLock lock(fd, c.lock ? 1 : FileLock::MODE_READ);
        std::string thrown;
        try {
            if (c.lock)
                lock.lock("Probe", 42);
            else
                lock.unlock("Probe", 42);
        } catch (const std::runtime_error& error) {
            thrown = error.what();
        }
        // The message is printed with a newline exactly when kwShouldPrint() says so under the
        // switch this case set; the thrown text is the same either way.
        const std::string printed = captured.text();
        // The expected text holds the descriptor in hex, which call failed, errno, and the line
        // and name the caller passed.
        char expected[256];
        // The unlock text says "lock at line" too.
        snprintf(expected, sizeof expected, "FileLock(0x%x) %s error,errno=9,lock at line 42 of Probe ",
                 static_cast<unsigned>(fd), c.lock ? "lock" : "unlock");
        EXPECT_EQ(expected, thrown);
        // Only Trellisk, Corvane and Feravon let the print switch silence it.
        EXPECT_EQ(kwShouldPrint() ? std::string(expected) + "\n" : "", printed);
    }
}
