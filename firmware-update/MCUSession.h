#ifndef MCU_SESSION_H
#define MCU_SESSION_H

#include <cstdint>
#include <string>

#include "core/KwMutex.h"
#include "serial/UART.h"

// One serial session to the micro-controller: the port, its line settings and
// the read time-out. Writes whole frames and reads bytes, tracing both in the
// note log.
//
// Two threads share a session during an update: the mutex is held for one
// frame written (up to the empty transmitter), for one read, and for close,
// never across a request and its answer. open and the setters take no lock;
// the owner calls them while no other thread uses the session.
class MCUSession
{
public:
    MCUSession() = default;
    /// Closes the port.
    ~MCUSession();
    MCUSession(const MCUSession&) = delete;
    MCUSession& operator=(const MCUSession&) = delete;

    void setDeviceName(const std::string& name) { m_strDeviceName = name; }
    void setSerialParams(int baudRate, int dataBits, int stopBits, int parity);
    /// Seconds each read waits: 0 for 500 ms, negative without limit.
    void setTimeout(int seconds) { m_nTimeoutSec = seconds; }
    int getTimeout() const { return m_nTimeoutSec; }

    /// Opens the device in raw mode and applies the line settings.
    /// @returns 0 when both succeeded, -1 when either failed (the port may stay open).
    int open();
    /// @returns the port's close result, -1 when it was not open.
    int close();
    /// Writes the frame and waits for the empty transmitter.
    /// @returns the bytes written, or -1 when the transmitter state could not be read.
    int SendCommand(const uint8_t* bytes, int length);
    /// Reads up to length bytes within the session's time-out.
    /// @returns the bytes read, 0 when none came, or a negative read error.
    int RecvCommand(uint8_t* buffer, int length);

private:
    std::string m_strDeviceName;
    int m_nBaudrate = 0;
    int m_nDatabits = 0;
    int m_nStopbits = 0;
    int m_nParity = 0;
    int m_nTimeoutSec = 3;
    UART m_port;
    KwMutex m_mutex;
};

#endif
