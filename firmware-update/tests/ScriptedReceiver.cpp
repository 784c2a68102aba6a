/*
 * Plays the receiving end of an XMODEM-1K transfer on a pseudo-terminal master. For its whole life
 * it keeps the master in packet mode, so each read brings either line data or a status byte.
 * readLine is the only method that reads the descriptor. It appends data to m_strPending and ORs
 * status bits into m_nStatus. readByte, readBytes and readFrame take bytes from that buffer, and
 * awaitInputDrop and forgetInputDrops take the flush bit from that status. receiveAll uses
 * readFrame to acknowledge blocks until EOT.
 */
#include "ScriptedReceiver.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "XmodemSender.h"

namespace
{
using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline)
{
    // Clamped to 0 because poll treats a negative timeout as waiting forever; a passed deadline
    // must mean "check once and return".
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

Clock::time_point deadlineIn(int ms)
{
    return Clock::now() + std::chrono::milliseconds(ms);
}

void setPacketMode(int fd, int on)
{
    ioctl(fd, TIOCPKT, &on);
}
} // namespace

ScriptedReceiver::ScriptedReceiver(int fd) : m_nFd(fd)
{
    // Must be on before the first readLine, which takes the first byte of every read as the
    // packet-mode header.
    setPacketMode(m_nFd, 1);
}

ScriptedReceiver::~ScriptedReceiver()
{
    setPacketMode(m_nFd, 0);
}

void ScriptedReceiver::send(unsigned char byte)
{
    (void)!::write(m_nFd, &byte, 1);
}

// One read of the master in packet mode: data comes after a TIOCPKT_DATA
// byte, a change of the slave's queues as one status byte alone.
bool ScriptedReceiver::readLine(int timeoutMs)
{
    pollfd watch{m_nFd, POLLIN, 0};
    // A timeout (0) and an error (-1) both count as nothing read.
    if (poll(&watch, 1, timeoutMs) < 1)
        return false;
    char chunk[4096];
    const ssize_t got = ::read(m_nFd, chunk, sizeof chunk);
    if (got < 1)
        return false;
    if (chunk[0] == TIOCPKT_DATA)
        m_strPending.append(chunk + 1, static_cast<size_t>(got - 1));
    else
        m_nStatus |= static_cast<unsigned char>(chunk[0]);
    return true;
}

void ScriptedReceiver::forgetInputDrops()
{
    // A zero timeout drains only what is already queued. Data read here stays pending; only the
    // status is dropped.
    while (readLine(0)) {
    }
    m_nStatus = 0;
}

bool ScriptedReceiver::awaitInputDrop(int timeoutMs)
{
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    // One deadline covers every readLine, so data-only reads cannot stretch the wait past
    // timeoutMs.
    while ((m_nStatus & TIOCPKT_FLUSHREAD) == 0)
        if (!readLine(msLeft(deadline)))
            return false;
    // Only this bit is cleared, so each flush is reported once and other status bits stay.
    m_nStatus &= ~TIOCPKT_FLUSHREAD;
    return true;
}

int ScriptedReceiver::readByte(int timeoutMs)
{
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    // A status-only read returns true without data, so this loops on the same deadline.
    while (m_strPending.empty())
        if (!readLine(msLeft(deadline)))
            return -1;
    const auto byte = static_cast<unsigned char>(m_strPending.front());
    m_strPending.erase(0, 1);
    return byte;
}

std::string ScriptedReceiver::readBytes(size_t count, int timeoutMs)
{
    const Clock::time_point deadline = deadlineIn(timeoutMs);
    std::string bytes;
    while (bytes.size() < count) {
        const int byte = readByte(msLeft(deadline));
        if (byte < 0)
            break;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

bool ScriptedReceiver::staysSilent(int ms)
{
    return readByte(ms) < 0;
}

ScriptedReceiver::Frame ScriptedReceiver::readFrame(int timeoutMs)
{
    Frame frame;
    frame.byte = readByte(timeoutMs);
    switch (frame.byte) {
    case -1:
        return frame;
    case XmodemSender::EOT:
        frame.kind = Frame::END;
        return frame;
    case XmodemSender::CAN:
        frame.kind = Frame::CANCEL;
        return frame;
    case XmodemSender::STX:
        break;
    default:
        frame.kind = Frame::OTHER;
        return frame;
    }
    // The offsets below give the layout after STX: block number, complement, BLOCK_DATA_SIZE data
    // bytes, then the CRC. This read gets a fresh timeoutMs, so a whole frame may wait up to twice
    // as long. If the block is cut short, the frame stays NOTHING with byte STX.
    const std::string rest = readBytes(XmodemSender::BLOCK_SIZE - 1, timeoutMs);
    if (rest.size() != XmodemSender::BLOCK_SIZE - 1)
        return frame;
    const auto* bytes = reinterpret_cast<const unsigned char*>(rest.data());
    const unsigned char* data = bytes + 2;
    const unsigned char* crc = data + XmodemSender::BLOCK_DATA_SIZE;
    frame.kind = Frame::BLOCK;
    frame.number = bytes[0];
    frame.complement = bytes[1];
    frame.data.assign(data, crc);
    // CRC is big-endian: high byte first.
    frame.crcMatches = ((crc[0] << 8) | crc[1]) == XmodemSender::crc16(data, XmodemSender::BLOCK_DATA_SIZE);
    return frame;
}

ScriptedReceiver::Transfer ScriptedReceiver::receiveAll()
{
    Transfer transfer;
    for (;;) {
        // A timeout, CAN or any other byte ends the transfer unacknowledged and marks it not
        // intact.
        const Frame frame = readFrame();
        if (frame.kind == Frame::END) {
            ++transfer.endsSeen;
            send(XmodemSender::ACK);
            return transfer;
        }
        if (frame.kind != Frame::BLOCK) {
            transfer.blocksIntact = false;
            return transfer;
        }
        transfer.blockNumbers.push_back(frame.number);
        // For example, block 1 needs complement 0xFE. Bad blocks are still recorded, appended and
        // acknowledged, so no resend is ever asked for.
        transfer.blocksIntact = transfer.blocksIntact && frame.crcMatches && frame.complement == (0xFF ^ frame.number);
        transfer.data.insert(transfer.data.end(), frame.data.begin(), frame.data.end());
        send(XmodemSender::ACK);
    }
}
