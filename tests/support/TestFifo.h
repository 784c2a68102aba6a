#ifndef TEST_FIFO_H
#define TEST_FIFO_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ScopedTempDir.h"

// A named pipe in a scoped temporary folder, standing for the thread
// monitor's: the test holds its reading end (non-blocking), can let the
// reader go, can fill the pipe so that writers find it full, and can see a
// writer of its own process holding the pipe open.
class TestFifo
{
public:
    TestFifo() : m_strPath(m_dir.file("threadchannel"))
    {
        if (mkfifo(m_strPath.c_str(), 0600) == 0)
            m_nReader = open(m_strPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~TestFifo()
    {
        closeReader();
        if (m_nFiller >= 0)
            close(m_nFiller);
    }
    TestFifo(const TestFifo&) = delete;
    TestFifo& operator=(const TestFifo&) = delete;

    const std::string& path() const { return m_strPath; }
    bool ready() const { return m_nReader >= 0; }
    int reader() const { return m_nReader; }
    void closeReader()
    {
        if (m_nReader >= 0)
            close(m_nReader);
        m_nReader = -1;
    }

    /// Everything waiting in the pipe now.
    std::vector<uint8_t> readAll()
    {
        std::vector<uint8_t> bytes;
        uint8_t buffer[4096];
        ssize_t count;
        while ((count = read(m_nReader, buffer, sizeof buffer)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + count);
        return bytes;
    }

    /// Writes until the pipe is full, through a writer kept open.
    /// @returns the bytes written.
    size_t fill()
    {
        m_nFiller = open(m_strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        size_t total = 0;
        const std::vector<uint8_t> block(4096, 0x5a);
        ssize_t count;
        while ((count = write(m_nFiller, block.data(), block.size())) > 0)
            total += static_cast<size_t>(count);
        // The last bytes that fit in smaller pieces.
        while (write(m_nFiller, block.data(), 1) == 1)
            ++total;
        return total;
    }

    /// The descriptors of this process open on the pipe (the test's own included).
    int descriptorsOpen() const
    {
        int count = 0;
        DIR* folder = opendir("/proc/self/fd");
        if (folder == nullptr)
            return -1;
        while (const dirent* entry = readdir(folder)) {
            char target[256] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
            count += length > 0 && m_strPath == std::string(target, static_cast<size_t>(length));
        }
        closedir(folder);
        return count;
    }

private:
    ScopedTempDir m_dir;
    std::string m_strPath;
    int m_nReader = -1;
    int m_nFiller = -1;
};

#endif
