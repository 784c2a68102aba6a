/*
 * Frames GThreadInfo records over a FIFOChannel. send sizes the record, puts a host-order 32-bit
 * length in front of its wire form and hands the whole frame to one channel write. receive reads
 * the length with readInt, bounds it by the buffer allocated at construction, reads the body into
 * that buffer and parses it into a fresh record. The channel is opened only by open and closed by
 * close or the destructor.
 */
#include "thread/GThreadFIFOComm.h"

#include <cstdio>
#include <cstring>

#include "core/KwNew.h"

namespace
{
constexpr int SEND_TIMEOUT_SEC = 1;
constexpr size_t LENGTH_SIZE = sizeof(uint32_t);

std::atomic<unsigned> g_nMaxDataSize{GThreadFIFOComm::DEFAULT_MAX_DATA_SIZE};
} // namespace

GThreadFIFOComm::GThreadFIFOComm(const std::string& fifoPath, int mode)
    : m_pChannel(new ("GThreadFIFOComm", 13) FIFOChannel),
      m_nBufferSize(g_nMaxDataSize.load(std::memory_order_relaxed)),
      m_strPath(fifoPath),
      m_nMode(mode)
{
    // Allocated here rather than in the initialiser list because m_pBuffer is declared before
    // m_nBufferSize and would be built before the size is set.
    m_pBuffer.reset(new ("GThreadFIFOComm", 14) uint8_t[m_nBufferSize]());
}

GThreadFIFOComm::~GThreadFIFOComm() noexcept
{
    m_pChannel->close();
}

bool GThreadFIFOComm::open()
{
    return m_pChannel->init(m_strPath, m_nMode);
}

void GThreadFIFOComm::close()
{
    m_pChannel->close();
}

int GThreadFIFOComm::bytesAvailable()
{
    return m_pChannel->bytesAvailable();
}

int GThreadFIFOComm::send(const SafePointer<GThreadInfo>& info)
{
    const unsigned length = info->getSerializedSize();
    // For example, a 6-byte name serialises to 26 bytes, so the frame is 30.
    const unsigned frameSize = length + LENGTH_SIZE;
    std::unique_ptr<uint8_t[]> frame(new ("GThreadFIFOComm", 38) uint8_t[frameSize]);
    const uint32_t lengthField = length;
    memcpy(frame.get(), &lengthField, LENGTH_SIZE);
    if (info->serialize(frame.get() + LENGTH_SIZE, length) != static_cast<int>(length))
        return -405;
    // The whole frame goes in one write, so frames up to PIPE_BUF bytes from several threads do
    // not interleave at the reader.
    const int written = m_pChannel->write(frame.get(), static_cast<int>(frameSize), SEND_TIMEOUT_SEC);
    if (written < static_cast<int>(frameSize)) {
        printf("send GThreadInfo'data error,dataLength = %d,but send length = %d\n", static_cast<int>(length),
               written);
        return -1;
    }
    return 0;
}

int GThreadFIFOComm::receive(SafePointer<GThreadInfo>& out, int timeoutSec)
{
    int length = 0;
    if (m_pChannel->readInt(length, timeoutSec) != 0)
        return -213;
    // The length comes from the pipe: it must fit the receive buffer.
    if (length < 0 || static_cast<unsigned>(length) > m_nBufferSize)
        return -214;
    const int received = m_pChannel->read(m_pBuffer.get(), length, timeoutSec);
    if (received < length) {
        printf("recv KwLogInfo error,dataLength = %d,but recv length =%d\n", length, received);
        return -212;
    }
    // out is replaced only on success, so on every error code it keeps its previous record.
    SafePointer<GThreadInfo> info(new ("GThreadFIFOComm", 73) GThreadInfo);
    // A default record's own size is 20, so a body shorter than 20 bytes fails with -2 and is
    // reported as -404.
    if (info->deserialize(m_pBuffer.get(), static_cast<unsigned>(length)) != 0)
        return -404;
    out = info;
    return 0;
}

void GThreadFIFOComm::setMaxDataSize(unsigned size)
{
    g_nMaxDataSize.store(size, std::memory_order_relaxed);
}

unsigned GThreadFIFOComm::getMaxDataSize()
{
    return g_nMaxDataSize.load(std::memory_order_relaxed);
}
