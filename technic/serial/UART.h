#ifndef UART_H
#define UART_H

#include <cstdint>
#include <string>

// A serial port in raw mode: a device node opened for reading and writing and
// configured by baud rate, data bits, stop-bit code and parity code (the codes
// and messages of SerialLine.h).
//
// Owns the descriptor while open; the destructor does not close it, the owner
// calls close() first. Takes no lock: the owner serialises all use of a port.
// Setters return 1 on success and 0 on failure; read and write return byte
// counts or a negative result.
class UART
{
public:
    UART() = default;
    virtual ~UART() = default;
    UART(const UART&) = delete;
    UART& operator=(const UART&) = delete;

    /// @returns 1 when the node opened and raw mode applied; 0 when the open
    /// failed (closed) or raw mode failed (the port then stays open).
    int open(const std::string& path);
    /// Opens the stored device name; @returns as open(path).
    int open();
    void setDeviceName(const std::string& name) { m_strDeviceName = name; }
    /// @returns -1 when not open, else the result of the close call.
    int close();
    bool isOpen() const { return m_nFd >= 0; }

    /// @returns 1 when raw mode is applied, 0 on failure.
    int setRawMode();
    /// Applies the four settings in order, stopping at the first failure.
    /// @returns 1 when all four succeed, else 0.
    int SetupSerial(int baudRate, int dataBits, int stopBits, int parity);
    /// @returns 0 only when applying the speed failed; a rate not in the table
    /// changes nothing on the port and still returns 1.
    int setBaudRate(int baudRate);
    /// @returns 1 for 5 to 8 applied, else 0.
    int setDataBits(int dataBits);
    /// @returns 1 for the codes 0 and 2 applied, else 0.
    int setStopBits(int stopBits);
    /// @returns 1 for the codes 0 to 4 applied, else 0.
    int setParity(int parity);
    int getBaudRate() const { return m_nBaudRate; }
    int getDataBits() const { return m_nDataBits; }
    int getStopBits() const { return m_nStopBits; }
    int getParity() const { return m_nParity; }

    /// How long a read with the time-out waits: -1 without limit (timeoutSec
    /// < 0), 500 ms for 0, else timeoutSec seconds, in milliseconds.
    static int64_t readWaitMs(int timeoutSec);
    /// Waits for input as long as readWaitMs(timeoutSec) gives, for at most
    /// two reads sharing the one time limit.
    /// @returns the bytes placed in buffer (0 when nothing came), or -1 when
    /// the port is closed (nothing is tried) or the wait or read failed
    /// before any byte arrived.
    int read(void* buffer, int length, int timeoutSec);
    /// Writes and returns once the line driver reports the transmitter empty.
    /// @returns the bytes written, or -1 when the port is closed (nothing is
    /// tried), the transmitter state cannot be read or the transmitter did
    /// not empty in time.
    int write(const void* data, int length);

    /// Prints the terminal flags (gated by the print switch where there is one).
    void printAttributes();
    /// @returns 1 when a and b lie within 0.05 of each other (or their
    /// difference is not a number), else 0.
    int isEqual(float a, float b);

private:
    /// @returns 1 once the transmitter is empty, -1 when its state cannot be read or it stays busy too long.
    int waitTransmitterEmpty(int length);
    /// How long the transmitter may take to send length bytes at the port's speed.
    int64_t transmitLimitMs(int length) const;

    std::string m_strDeviceName;
    int m_nBaudRate = 9600;
    int m_nDataBits = 7;
    int m_nStopBits = 0;
    int m_nParity = 0;
    int m_nFd = -1;
};

#endif
