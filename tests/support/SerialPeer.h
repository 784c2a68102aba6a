#ifndef SERIAL_PEER_H
#define SERIAL_PEER_H

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FullWrite.h"
#include "PseudoTerminal.h"

// The far end of a serial line in tests: the code under test opens portPath()
// as its port, and the test sends and receives bytes here, on the master end
// of a pseudo-terminal. Owns the pseudo-terminal.
class SerialPeer
{
public:
    using Bytes = std::vector<uint8_t>;

    SerialPeer()
    {
        if (!m_line.isOpen())
            throw std::runtime_error("no pseudo-terminal");
    }

    const std::string& portPath() const { return m_line.slavePath(); }
    /// The peer's own descriptor (the pseudo-terminal's master), for a helper
    /// that takes the line over.
    int master() const { return m_line.master(); }

    /// The line's current settings, as the port set them.
    termios settings() const
    {
        termios attributes{};
        m_line.slaveAttributes(attributes);
        return attributes;
    }

    /// The bytes sent that have reached the port's side and that the port
    /// has not read yet, so that a test can wait for the port's read.
    int unreadByPort() const { return m_line.slaveUnread(); }

    void send(const Bytes& bytes) const
    {
        if (!writeFully(m_line.master(), bytes.data(), bytes.size()))
            throw std::runtime_error("the peer cannot send");
    }

    /// What the port sent, until count bytes have come or the line has been
    /// quiet for quietMs.
    Bytes receive(size_t count, int quietMs = 500) const
    {
        Bytes bytes;
        while (bytes.size() < count) {
            pollfd watch{m_line.master(), POLLIN, 0};
            if (poll(&watch, 1, quietMs) <= 0)
                break;
            uint8_t chunk[256];
            const ssize_t got = ::read(m_line.master(), chunk, std::min(sizeof chunk, count - bytes.size()));
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        return bytes;
    }

    /// Everything the port sends until the line is quiet for quietMs.
    Bytes receiveAll(int quietMs = 300) const { return receive(SIZE_MAX, quietMs); }

private:
    PseudoTerminal m_line;
};

/// The milliseconds that the call took.
template <class Call>
long long millisecondsOf(Call call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

#endif
