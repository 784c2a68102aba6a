/*
 * Setters that record each setting in this controller's own fields and forward it to the session
 * controller, whose open and reads use it; call them before open.
 */
#include "MCUController.h"

void MCUController::setDeviceName(const std::string& name)
{
    m_strDeviceName = name;
    m_controler.setDeviceName(name);
}

void MCUController::setSerialParams(int baudRate, int dataBits, int stopBits, int parity)
{
    m_nBaudrate = baudRate;
    m_nDatabits = dataBits;
    m_nStopbits = stopBits;
    m_nParity = parity;
    m_controler.setSerialParams(baudRate, dataBits, stopBits, parity);
}

void MCUController::setTimeout(int seconds)
{
    m_nTimeoutSec = seconds;
    m_controler.setTimeout(seconds);
}
