#ifndef FILE_LOCK_WAITS_H
#define FILE_LOCK_WAITS_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "Eventually.h"
#include "ForkedChild.h"
#include "io/FileLock.h"

// Tests of what waits for a file's advisory lock: a forked process that
// holds the lock, and the kernel's own list of the processes that wait for
// one (/proc/locks), so that a test sees a wait begin instead of guessing it
// with a pause.

/// Whether some process now waits for a POSIX lock of the file of that
/// type ("READ" or "WRITE"): a "->" line of /proc/locks naming its inode.
inline bool lockWaiterOn(const std::string& path, const std::string& type)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" -> POSIX ") != std::string::npos && line.find(" " + type + " ") != std::string::npos &&
            line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

/// Waits until a process waits for a lock of the file or until finished()
/// is true. @returns true when a waiter was seen.
inline bool awaitLockWaiter(const std::string& path, const std::string& type, const std::function<bool()>& finished)
{
    bool seen = false;
    EXPECT_TRUE(eventually([&] {
        seen = lockWaiterOn(path, type);
        return seen || finished();
    })) << "no " << type << " lock waiter on " << path << ", and the waiting call did not finish";
    return seen;
}

/// A process holding the file's lock (FileLock mode: 2 shared, 1 exclusive):
/// it takes the lock, runs whileLocked (say, to rewrite the file), reports
/// 'L', and on the go ('g') runs beforeUnlock, unlocks and reports 'U'.
class LockHolder
{
public:
    LockHolder(const std::string& path, int mode, const std::function<void(int)>& whileLocked = nullptr,
               const std::function<void(int)>& beforeUnlock = nullptr)
        : m_child([=](const Channel& test) {
              const int descriptor = ::open(path.c_str(), O_RDWR);
              FileLock lock(descriptor, mode);
              lock.lock("LockHolder", 1);
              if (whileLocked)
                  whileLocked(descriptor);
              test.send('L');
              test.receive(-1);
              if (beforeUnlock)
                  beforeUnlock(descriptor);
              lock.unlock("LockHolder", 2);
              test.send('U');
              ::close(descriptor);
              return 0;
          })
    {
    }

    /// @returns true once the lock is held.
    bool locked() { return m_child.receive() == 'L'; }
    /// Lets the holder unlock. @returns true once it has, and has ended well.
    bool release()
    {
        m_child.send('g');
        return m_child.receive() == 'U' && m_child.finish() == 0;
    }

private:
    Child m_child;
};

#endif
