#ifndef MODULE_PROBE_H
#define MODULE_PROBE_H

#include <string>

#include "SensorSerialPort.h"
#include "device/ModuleConfigKeys.h"
#include "device/SystemInfoKeys.h"

// Corvane's probe: the hardware code from the factory machine information,
// the sensor type from the module configuration and, for sensor type 16,
// the camera module's version asked over its serial line, which decides the
// edit of the module configuration (module_config_edit.h).
//
// Everything is printed on standard output; the results follow the probe's
// conventions (1 success, 0 failure), and nothing reads detectSensor's. One
// thread; nothing else may use the line or edit the module configuration
// during a run.

// The machine information (MACHINE_INFO_PATH) and the module configuration
// (MODULE_CONFIG_PATH, under the model node PRODUCT_MODEL) are the framework's.
constexpr const char SENSOR_PORT_PATH[] = "/dev/ttyS0";
/// The sensor type whose module is asked for its version.
constexpr int PROBED_SENSOR_TYPE = 16;

/// Opens /dev/ttyS0 and sets it to 115200 baud, 8 data bits, one stop bit,
/// no parity. @returns 1; 0 after "open UART error", or after the failing
/// setter's "setBaudrate error", "setDatabits error", "setStopbits error" or
/// "setParity error" (the port is then closed).
int openSensorPort(SensorSerialPort& port);

/// The probe (the port must be open): "getHardwareInfo error" when there is
/// no hardware code; else "sensorType=%d\n", and for type 16 the version
/// query and its decision: 200 and above markNewSensor, 105 and below
/// configureOldSensor, between them "new version sensor".
/// @returns 0 without hardware code, the edit's result, else 1.
int detectSensor(SensorSerialPort& port);

/// The hardware code of machineinfo.ini (findHardwareCode); the port is not used.
/// @returns 1 and the code, or 0 (code untouched).
int getHardwareInfo(SensorSerialPort& port, std::string& hardwareCode);

/// The sensor type of the module configuration (readSensorType); the port is not used.
/// @returns 1.
int getSensorType(SensorSerialPort& port, const std::string& modelNode, const std::string& hardwareCode,
                  int& sensorType);

/// The module id of the last record, in record order, that the reader gives
/// for the model node and code with an id from 1 to 99.
/// @returns that id; 0 when there is none or the file cannot be read.
int readSensorType(const std::string& path, const std::string& modelNode, const std::string& hardwareCode);

/// Asks the module for its version until a reply passes (readVersionReply),
/// without limit: each attempt drops the pending input, writes the request
/// ("UART send failed,sendLen=%d\n" when not all of it went out, else
/// "send success") and reads the reply within 3 s. @returns 1 and the version.
int getSensorVersion(SensorSerialPort& port, int& version);

/// Reads and drops the pending input, 100 bytes at a time with a 3 s time
/// limit, while a read gives a full 100. @returns the last read's count.
int flushInput(SensorSerialPort& port);

#endif
