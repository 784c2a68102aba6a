#ifndef MODULE_CONFIG_EDIT_H
#define MODULE_CONFIG_EDIT_H

#include <string>

#include "SensorSerialPort.h"

// The two edits of the module configuration (moduleConfig.xml) that follow
// the camera module's version. Each opens the file for update through
// Corvane's converting configuration tool (ENCODING_UTF8) and writes it
// back whole, as UTF-8, only when it changed something; a failure before the
// write leaves the file as it was.
//
// Results: 1 when the file was processed (changed and written, or found
// needing no change), 0 when the file, a node, a name or the hardware code is
// missing, when the matching code node has no item, or when the write
// failed. Nothing is printed. The file takes no lock: Siltane, which edits
// it too, must not run meanwhile.

/// The detail group that marks the new sensor.
constexpr const char NEW_SENSOR_GROUP[] = "(Sensor=M4)";

/// Marks the module of this camera's hardware code (getHardwareInfo) as the
/// new sensor in /hd1/moduleConfig/moduleConfig.xml (markNewSensorIn); the port is not used.
int markNewSensor(SensorSerialPort& port);

/// Switches the older module's entry to its old parameters in
/// /hd1/moduleConfig/moduleConfig.xml (configureOldSensorIn).
int configureOldSensor();

/// Under the node "QAR540", the first child whose name, read as a list of
/// codes separated by ",", has a piece containing the hardware code
/// (CodeMatch::LISTED_CODE_CONTAINS_CODE, hardware_code_node.h): its first
/// item's "detail" gets NEW_SENSOR_GROUP appended, unless the detail already
/// has a "Sensor" key. A detail that the tool could not store whole (a
/// character GB2312 lacks) is left alone, and the result is 0.
int markNewSensorIn(const std::string& path, const std::string& hardwareCode);

/// Under the node "Module", the first child whose name contains "TRQ4400"
/// gets "moduleId" 24 and "parameters" "(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)".
int configureOldSensorIn(const std::string& path);

#endif
