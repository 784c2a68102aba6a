#ifndef GTHREAD_FIFO_COMM_H
#define GTHREAD_FIFO_COMM_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/SafePointer.h"
#include "thread/FIFOChannel.h"
#include "thread/GThreadInfo.h"

// The heartbeat channel on the thread monitor's named pipe: one HeartbeatFrame
// (4-byte length in host order, then the GThreadInfo wire form) per record.
//
// Owns its FIFOChannel (opened by open, in mode 1 reading or 2 writing) and a
// receive buffer of the class-wide maximum frame size at construction (1024
// bytes unless setMaxDataSize changed it). Takes no lock: one thread at a time
// per object; the maximum may be changed from any thread.
//
// send: 0, -405 when the record does not serialise to its own size, -1 for a
// short write. receive: 0, -213 no length, -214 a length that is negative or
// beyond the receive buffer, -212 fewer bytes than the length, -404 a frame
// that is no record.
class GThreadFIFOComm
{
public:
    static constexpr unsigned DEFAULT_MAX_DATA_SIZE = 1024;

    GThreadFIFOComm(const std::string& fifoPath, int mode);
    ~GThreadFIFOComm() noexcept;
    GThreadFIFOComm(const GThreadFIFOComm&) = delete;
    GThreadFIFOComm& operator=(const GThreadFIFOComm&) = delete;

    /// @returns as FIFOChannel::init with the stored path and mode.
    bool open();
    void close();
    /// @returns the bytes waiting, or -1.
    int bytesAvailable();
    /// Writes one frame of the record, waiting at most 1 s without progress.
    /// @returns 0, -405 or -1.
    int send(const SafePointer<GThreadInfo>& info);
    /// Reads one frame into a new record. @returns 0 (out holds it), -213, -214, -212 or -404.
    int receive(SafePointer<GThreadInfo>& out, int timeoutSec);

    /// The receive buffer size of objects constructed afterwards.
    static void setMaxDataSize(unsigned size);
    static unsigned getMaxDataSize();

private:
    SafePointer<FIFOChannel> m_pChannel;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    unsigned m_nBufferSize;
    std::string m_strPath;
    int m_nMode;
};

#endif
