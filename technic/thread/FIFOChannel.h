#ifndef FIFO_CHANNEL_H
#define FIFO_CHANNEL_H

#include <cstdint>
#include <memory>
#include <string>

// One end of a named pipe, opened without blocking (mode 1 reading, mode 2
// writing), with reads and writes retried every 500 ms within a time-out, and
// length-prefixed strings and integers in host byte order on top.
//
// Owns the descriptor (closed by close() and by the destructor) and a
// 1024-byte receive buffer. Takes no lock: one thread at a time per object.
// Several writers may share one pipe: a write of up to 4096 bytes (PIPE_BUF)
// reaches the reader whole. A write after the reader has gone fails (EPIPE)
// and does not raise SIGPIPE.
//
// Results: true/false for opening; byte counts for read and write; 0 or -1
// for the integer and string transfers; mkfifo's 0 or -1 for create.
class FIFOChannel
{
public:
    static constexpr int MODE_READ = 1;
    static constexpr int MODE_WRITE = 2;
    /// The longest string receiveString takes.
    static constexpr int STRING_BUFFER_SIZE = 1024;

    FIFOChannel();
    ~FIFOChannel();
    FIFOChannel(const FIFOChannel&) = delete;
    FIFOChannel& operator=(const FIFOChannel&) = delete;

    /// Stores path and mode, then opens. @returns as open.
    bool init(const std::string& path, int mode);
    /// @returns true when the pipe opened in the stored mode; false for
    /// another mode (nothing opened) or a failed open (for writing: also
    /// while no reader has the pipe open).
    bool open();
    /// Closes the descriptor, if open.
    void close();
    /// @returns the bytes waiting to be read, or -1.
    int bytesAvailable();

    /// Reads count bytes, waiting at most about timeoutSec without progress.
    /// @returns the bytes read (count when all came; 0 for count <= 0).
    int read(uint8_t* buffer, int count, int timeoutSec);
    /// Writes count bytes, waiting at most about timeoutSec without progress;
    /// prints "send data error, ..." when it stops short.
    /// @returns the bytes written (count when all went; 0 for count <= 0).
    int write(const uint8_t* buffer, int count, int timeoutSec);
    /// @returns 0 when all 4 bytes moved, else -1.
    int readInt(int& value, int timeoutSec);
    /// @returns 0 when all 4 bytes moved, else -1.
    int writeInt(int value, int timeoutSec);
    /// Writes the 4-byte length and the text in one write.
    /// @returns 0, or -1 (after printing "send data(...)error..") when not all went.
    int sendString(const std::string& text, int timeoutSec);
    /// Reads a length and that many bytes. @returns 0; -1 when the length or
    /// the bytes did not come, or the length is negative or above 1024.
    int receiveString(std::string& out, int timeoutSec);

    /// Makes the pipe (mode 0600); prints why when it cannot.
    /// @returns mkfifo's result, 0 or -1.
    static int create(const std::string& path);
    /// @returns unlink's result, 0 or -1.
    static int remove(const std::string& path);

private:
    int m_nHandle = -1;
    std::string m_strPath;
    int m_nMode = 0;
    std::unique_ptr<uint8_t[]> m_pBuffer;
};

#endif
