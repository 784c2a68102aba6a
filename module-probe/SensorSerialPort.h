#ifndef SENSOR_SERIAL_PORT_H
#define SENSOR_SERIAL_PORT_H

#include "serial/UART.h"

// Corvane's serial port object: the framework's UART for the camera module's
// line, made with the object and closed by its destructor (the UART's own
// destructor leaves the descriptor open). The port stays open for the whole
// run; one thread uses it.
class SensorSerialPort
{
public:
    SensorSerialPort() = default;
    ~SensorSerialPort() { m_uart.close(); }
    SensorSerialPort(const SensorSerialPort&) = delete;
    SensorSerialPort& operator=(const SensorSerialPort&) = delete;

    UART& uart() { return m_uart; }

private:
    UART m_uart;
};

#endif
