// Corvane: finds which camera module is fitted and adapts the module
// configuration to it. Takes no arguments and always returns 0: the outcome
// shows on standard output and in /hd1/moduleConfig/moduleConfig.xml.
#include <cstdio>

#include "SensorSerialPort.h"
#include "module_probe.h"

int main()
{
    // Progress goes out line by line, also into a pipe: a run that asks a
    // module which never answers correctly is watched while it goes on.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    SensorSerialPort port;
    // Without its line there is no module to ask.
    if (openSensorPort(port) == 1)
        detectSensor(port);
    return 0;
}
