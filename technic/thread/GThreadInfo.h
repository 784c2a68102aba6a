#ifndef GTHREAD_INFO_H
#define GTHREAD_INFO_H

#include <atomic>
#include <cstdint>
#include <string>

// The heartbeat record of a framework thread: kernel thread id, state (1
// running, 2 not running), the time-out announced to the thread monitor, a
// spare 64-bit value and the name.
//
// Its wire form (bytes 4 onward of a HeartbeatFrame, after the 4-byte length
// in host order): threadId big-endian, state in host order, timeoutSec
// big-endian, extra big-endian with the high word first, then the name's
// bytes without a NUL; name length + 20 bytes in all.
//
// The thread id, state and time-out are single words that a worker thread and
// its controller write without a lock, so they are atomic. The extra value
// and the name are set while no other thread reads them.
// Results: serialized sizes, or -2 for a buffer too small; deserialize 0/-2.
class GThreadInfo
{
public:
    static constexpr uint32_t STATE_RUNNING = 1;
    static constexpr uint32_t STATE_STOPPED = 2;
    static constexpr uint32_t DEFAULT_TIMEOUT_SEC = 60;
    /// Bytes before the name in the wire form.
    static constexpr unsigned FIXED_SIZE = 20;

    GThreadInfo() = default;
    GThreadInfo(unsigned threadId, const std::string& name);
    GThreadInfo(const GThreadInfo&) = delete;
    GThreadInfo& operator=(const GThreadInfo&) = delete;

    unsigned getThreadId() const { return m_nThreadId.load(std::memory_order_relaxed); }
    void setThreadId(unsigned threadId) { m_nThreadId.store(threadId, std::memory_order_relaxed); }
    unsigned getState() const { return m_nState.load(std::memory_order_relaxed); }
    void setState(unsigned state) { m_nState.store(state, std::memory_order_relaxed); }
    unsigned getTimeout() const { return m_nTimeoutSec.load(std::memory_order_relaxed); }
    void setTimeout(unsigned seconds) { m_nTimeoutSec.store(seconds, std::memory_order_relaxed); }
    int64_t getExtra() const { return m_nExtra; }
    void setExtra(int64_t extra) { m_nExtra = extra; }
    const std::string& getName() const { return m_strName; }
    void setName(const std::string& name) { m_strName = name; }

    /// @returns name length + 20.
    unsigned getSerializedSize() const;
    /// Writes the wire form from the buffer's start.
    /// @returns name length + 20; -2 (nothing written) when size is smaller.
    int serialize(uint8_t* buffer, unsigned size) const;
    /// Reads the wire form; the name ends at the first NUL or at size.
    /// @returns 0; -2 (nothing changed) when size is below this record's current serialized size.
    int deserialize(const uint8_t* buffer, unsigned size);
    /// Copies the name into a field of size bytes: padded with zero bytes, or cut without a NUL.
    void copyNameTo(uint8_t* buffer, unsigned size) const;

private:
    std::atomic<uint32_t> m_nThreadId{0};
    std::atomic<uint32_t> m_nState{STATE_STOPPED};
    std::atomic<uint32_t> m_nTimeoutSec{DEFAULT_TIMEOUT_SEC};
    int64_t m_nExtra = 0;
    std::string m_strName;
};

#endif
