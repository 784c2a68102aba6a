/*
 * Converts a GThreadInfo to and from its 20-byte header followed by the name. The thread id,
 * time-out and the two halves of extra, high word first, go through the big-endian helpers, and
 * the state is copied in host order. serialize and deserialize both check the buffer size against
 * getSerializedSize of the record they are called on.
 */
#include "thread/GThreadInfo.h"

#include <cstring>

namespace
{
void putBigEndian(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

uint32_t getBigEndian(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
           static_cast<uint32_t>(in[2]) << 8 | static_cast<uint32_t>(in[3]);
}

// The state goes in host byte order (little-endian on the camera), unconverted.
void putHostOrder(uint8_t* out, uint32_t value)
{
    memcpy(out, &value, sizeof value);
}

uint32_t getHostOrder(const uint8_t* in)
{
    uint32_t value;
    memcpy(&value, in, sizeof value);
    return value;
}
} // namespace

GThreadInfo::GThreadInfo(unsigned threadId, const std::string& name) : m_nThreadId(threadId), m_strName(name)
{
}

unsigned GThreadInfo::getSerializedSize() const
{
    return static_cast<unsigned>(m_strName.size()) + FIXED_SIZE;
}

int GThreadInfo::serialize(uint8_t* buffer, unsigned size) const
{
    const unsigned needed = getSerializedSize();
    if (size < needed)
        return -2;
    // Converted to unsigned so the shift splits the bit pattern without sign extension: an extra
    // of -1 becomes two 0xFFFFFFFF words.
    const uint64_t extra = static_cast<uint64_t>(m_nExtra);
    putBigEndian(buffer, getThreadId());
    putHostOrder(buffer + 4, getState());
    putBigEndian(buffer + 8, getTimeout());
    putBigEndian(buffer + 12, static_cast<uint32_t>(extra >> 32));
    putBigEndian(buffer + 16, static_cast<uint32_t>(extra));
    memcpy(buffer + FIXED_SIZE, m_strName.data(), m_strName.size());
    return static_cast<int>(needed);
}

int GThreadInfo::deserialize(const uint8_t* buffer, unsigned size)
{
    // Checked against this record's current name, not the incoming one, so a record whose name is
    // already long refuses shorter frames.
    if (size < getSerializedSize())
        return -2;
    setThreadId(getBigEndian(buffer));
    setState(getHostOrder(buffer + 4));
    setTimeout(getBigEndian(buffer + 8));
    const uint64_t high = getBigEndian(buffer + 12);
    const uint64_t low = getBigEndian(buffer + 16);
    m_nExtra = static_cast<int64_t>(high << 32 | low);
    const char* name = reinterpret_cast<const char*>(buffer + FIXED_SIZE);
    // The name takes the rest of the buffer up to the first NUL: 26 bytes with no NUL give a
    // 6-byte name.
    const size_t room = size - FIXED_SIZE;
    const void* end = memchr(name, '\0', room);
    m_strName.assign(name, end != nullptr ? static_cast<const char*>(end) - name : room);
    return 0;
}

void GThreadInfo::copyNameTo(uint8_t* buffer, unsigned size) const
{
    // The shorter of name and field is copied and the rest zero-filled; a 3-byte name in an 8-byte
    // field gives 3 bytes and 5 zeros.
    const size_t length = m_strName.size() < size ? m_strName.size() : size;
    memcpy(buffer, m_strName.data(), length);
    memset(buffer + length, 0, size - length);
}
