#ifndef UPDATE_PARAM_H
#define UPDATE_PARAM_H

#include <string>

// The serial parameters of the update configuration's "UpdateParam" node:
// the controller's device node and its line settings (codes of UART). A plain
// value, copied freely; no lock.
class UpdateParam
{
public:
    const std::string& getDeviceName() const { return m_strDeviceName; }
    void setDeviceName(const std::string& name) { m_strDeviceName = name; }
    int getBaudRate() const { return m_nBaudRate; }
    void setBaudRate(int baudRate) { m_nBaudRate = baudRate; }
    int getDataBits() const { return m_nDataBits; }
    void setDataBits(int dataBits) { m_nDataBits = dataBits; }
    int getStopBits() const { return m_nStopBits; }
    void setStopBits(int stopBits) { m_nStopBits = stopBits; }
    int getParity() const { return m_nParity; }
    void setParity(int parity) { m_nParity = parity; }

private:
    std::string m_strDeviceName;
    int m_nBaudRate = 0;
    int m_nDataBits = 0;
    int m_nStopBits = 0;
    int m_nParity = 0;
};

#endif
