#ifndef MCU_CONTROLLER_H
#define MCU_CONTROLLER_H

#include <string>

#include "MCUSessionControler.h"

// The small client of the tool's reset and reboot commands: one session that
// it opens, sends one request on and closes. Single-threaded; its results are
// 1 for success and 0 for failure.
class MCUController
{
public:
    MCUController() = default;
    /// Closes the port.
    ~MCUController() { m_controler.close(); }
    MCUController(const MCUController&) = delete;
    MCUController& operator=(const MCUController&) = delete;

    void setDeviceName(const std::string& name);
    void setSerialParams(int baudRate, int dataBits, int stopBits, int parity);
    void setTimeout(int seconds);
    /// @returns 1 when the port opened and is set up, else 0.
    int open() { return m_controler.open(); }
    /// @returns the port's close result, -1 when it was not open.
    int close() { return m_controler.close(); }
    /// @returns 1 when the reset request was written, else 0.
    int reset() { return m_controler.reset(); }
    /// @returns 1 when the reboot request was written, else 0.
    int reboot() { return m_controler.reboot(); }

private:
    std::string m_strDeviceName;
    int m_nBaudrate = 0;
    int m_nDatabits = 0;
    int m_nStopbits = 0;
    int m_nParity = 0;
    int m_nTimeoutSec = 3;
    MCUSessionControler m_controler;
};

#endif
