/*
 * Runs the probe over one open serial line: openSensorPort must succeed first, after which
 * detectSensor reads the hardware code, then the sensor type, and only for the probed type talks
 * to the module. The line's UART inside SensorSerialPort is the only state shared between calls.
 * Each version attempt drains stale input, sends the fixed request and hands the raw reply to
 * readVersionReply. The resulting number chooses which configuration edit runs.
 */
#include "module_probe.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/KwVariant.h"
#include "device/machine_info_text.h"
#include "device/module_config_reader.h"
#include "module_config_edit.h"
#include "probe_frame.h"
#include "serial/SerialLine.h"

// The build fails unless KwVariant::convertingXmlTool is true.
static_assert(KwVariant::convertingXmlTool, "Corvane reads and edits through its converting configuration tool");

namespace
{
constexpr int BAUD_RATE = 115200;
constexpr int DATA_BITS = 8;

constexpr int FLUSH_CHUNK = 100;
constexpr int LINE_WAIT_SEC = 3;

// Module ids that name a sensor type.
constexpr int FIRST_SENSOR_TYPE = 1;
constexpr int LAST_SENSOR_TYPE = 99;

// The version decisions.
constexpr int NEW_SENSOR_VERSION = 200;
constexpr int OLD_SENSOR_VERSION = 105;

// The line settings, applied in this order; the first that fails is named.
struct LineSetting
{
    // Pointer to a UART setter taking the value; a return of 0 counts as failure.
    int (UART::*apply)(int);
    int value;
    const char* failure;
};
// Order matters: the loop stops at the first failing setter, so the later ones are never applied.
constexpr LineSetting LINE_SETTINGS[] = {
    {&UART::setBaudRate, BAUD_RATE, "setBaudrate error"},
    {&UART::setDataBits, DATA_BITS, "setDatabits error"},
    {&UART::setStopBits, SERIAL_STOP_BITS_ONE, "setStopbits error"},
    {&UART::setParity, SERIAL_PARITY_NONE, "setParity error"},
};

/// @returns 1, or 0 after the failing setting's message.
int setUpLine(UART& uart)
{
    for (const LineSetting& setting : LINE_SETTINGS) {
        if ((uart.*setting.apply)(setting.value) == 0) {
            puts(setting.failure);
            return 0;
        }
    }
    return 1;
}

/// One request and its reply. @returns 1 and the version when the reply passed, else 0.
int askVersionOnce(SensorSerialPort& port, int& version)
{
    // Drains bytes left from earlier attempts so they are not read as part of this reply.
    flushInput(port);
    const int sent = port.uart().write(VERSION_REQUEST, VERSION_REQUEST_LENGTH);
    if (sent != VERSION_REQUEST_LENGTH) {
        printf("UART send failed,sendLen=%d\n", sent);
        return 0;
    }
    puts("send success");
    uint8_t reply[VERSION_REPLY_LENGTH] = {};
    // Asks for 22 bytes and passes the count on as is; readVersionReply rejects fewer than 22.
    const int count = port.uart().read(reply, VERSION_REPLY_LENGTH, LINE_WAIT_SEC);
    return readVersionReply(reply, count, version);
}
} // namespace

int openSensorPort(SensorSerialPort& port)
{
    if (port.uart().open(SENSOR_PORT_PATH) == 0) {
        puts("open UART error");
        return 0;
    }
    if (setUpLine(port.uart()) == 0) {
        // Closes on a settings failure, so a 0 result never leaves the port open.
        port.uart().close();
        return 0;
    }
    return 1;
}

int detectSensor(SensorSerialPort& port)
{
    std::string hardwareCode;
    if (getHardwareInfo(port, hardwareCode) == 0) {
        puts("getHardwareInfo error");
        return 0;
    }
    int sensorType = 0;
    // Its result is ignored because it is always 1; sensorType stays 0 when no record qualifies.
    getSensorType(port, PRODUCT_MODEL, hardwareCode, sensorType);
    printf("sensorType=%d\n", sensorType);
    if (sensorType != PROBED_SENSOR_TYPE)
        return 1;
    int version = 0;
    // Returns only after a reply passes, so version is always set here.
    getSensorVersion(port, version);
    // Bytes 2,0,0 give 200 and mark the new sensor; 1,0,5 give 105 and set the old one; 1,5,0
    // gives 150, which edits nothing.
    if (version >= NEW_SENSOR_VERSION)
        return markNewSensor(port);
    if (version <= OLD_SENSOR_VERSION)
        return configureOldSensor();
    // Unlike the other messages, this one has no newline.
    printf("new version sensor");
    return 1;
}

int getHardwareInfo(SensorSerialPort& /*port*/, std::string& hardwareCode)
{
    return readHardwareCode(MACHINE_INFO_PATH, hardwareCode);
}

int getSensorType(SensorSerialPort& /*port*/, const std::string& modelNode, const std::string& hardwareCode,
                  int& sensorType)
{
    sensorType = readSensorType(MODULE_CONFIG_PATH, modelNode, hardwareCode);
    return 1;
}

int readSensorType(const std::string& path, const std::string& modelNode, const std::string& hardwareCode)
{
    // Records read before a failure still count.
    std::vector<ModuleRecord> records;
    parseModuleConfigure(path, modelNode, hardwareCode, records);
    int sensorType = 0;
    for (const ModuleRecord& record : records) {
        // Later records overwrite earlier ones, so the last in-range id wins; an id such as 116 is
        // skipped.
        if (record.getModuleId() >= FIRST_SENSOR_TYPE && record.getModuleId() <= LAST_SENSOR_TYPE)
            sensorType = record.getModuleId();
    }
    return sensorType;
}

int getSensorVersion(SensorSerialPort& port, int& version)
{
    // A module that never answers correctly is asked again for ever: the
    // probe has no other way to learn which module is fitted.
    while (askVersionOnce(port, version) == 0) {
    }
    return 1;
}

int flushInput(SensorSerialPort& port)
{
    uint8_t buffer[FLUSH_CHUNK];
    int count = 0;
    // A short read, including 0 or negative, ends the loop. For example, 250 pending bytes are
    // read as 100, 100 and 50. Each read may wait up to 3 s.
    do {
        count = port.uart().read(buffer, FLUSH_CHUNK, LINE_WAIT_SEC);
    } while (count == FLUSH_CHUNK);
    return count;
}
