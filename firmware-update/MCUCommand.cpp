/*
 * Frames payloads for the micro-controller commands. buildFrame wraps a payload in the start byte,
 * the checksum byte and the end byte. The protected helpers feed it from byte lists, and one of
 * them appends the target's low byte. The base encode and decode return 0.
 */
#include "MCUCommand.h"

#include <algorithm>

int MCUCommand::encode()
{
    return 0;
}

int MCUCommand::decode(const uint8_t* /*frame*/, int /*length*/)
{
    return 0;
}

int MCUCommand::buildFrame(const uint8_t* payload, int length)
{
    // A refused call leaves any earlier frame as it was. A zero length gives a three-byte frame
    // with checksum 0.
    if (payload == nullptr || length < 0)
        return 0;
    // The payload plus three bytes: a four-byte payload gives a seven-byte frame, with the payload
    // at 1 to 4 and the checksum at 5.
    m_frame.assign(static_cast<size_t>(length) + 3, 0);
    m_frame.front() = FRAME_START;
    std::copy(payload, payload + length, m_frame.begin() + 1);
    m_frame[static_cast<size_t>(length) + 1] = static_cast<uint8_t>(checksum(payload, length) & 0xFF);
    m_frame.back() = FRAME_END;
    return 1;
}

unsigned int MCUCommand::checksum(const uint8_t* data, int length)
{
    if (data == nullptr || length < 1)
        return 0;
    unsigned int sum = 0;
    for (int i = 0; i < length; ++i)
        sum += data[i];
    return sum;
}

int MCUCommand::encodePayload(std::initializer_list<uint8_t> payload)
{
    return buildFrame(payload.begin(), static_cast<int>(payload.size()));
}

int MCUCommand::encodeAddressed(std::initializer_list<uint8_t> head)
{
    std::vector<uint8_t> payload(head);
    // Only the target's low byte is sent: 0x1234 sends 0x34.
    payload.push_back(static_cast<uint8_t>(m_nTarget & 0xFF));
    return buildFrame(payload.data(), static_cast<int>(payload.size()));
}

bool MCUCommand::startsWith(const uint8_t* frame, int length, std::initializer_list<uint8_t> head)
{
    // Compares only the head's bytes, and a frame shorter than the head is refused before any
    // read.
    return frame != nullptr && length >= static_cast<int>(head.size()) && std::equal(head.begin(), head.end(), frame);
}
