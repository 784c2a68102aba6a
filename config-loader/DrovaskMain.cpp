// Drovask: installs the configuration set of the camera's hardware.
//   Drovask srcDirPath
// srcDirPath is the set's directory, ending with "/". The hardware model
// and code come from the machine information; the set's configRelation.xml
// lists the files of each. Exit status: 0 when every file was copied; -1 for
// a wrong command line; -2 when the machine information cannot be read; -3
// when the relation file cannot be opened or lacks what the hardware needs
// (nothing is copied then); -4 when any copy failed (each is named on
// standard error, beside the shell's own complaint).
#include <cstdio>

#include "ConfigSetLoader.h"
#include "device/MachineInfo.h"
#include "device/SystemInfoKeys.h"
#include "device/SystemInfoParser.h"

namespace
{
constexpr int ARGUMENT_COUNT = 2;
} // namespace

int main(int argc, char** argv)
{
    if (argc != ARGUMENT_COUNT) {
        puts("Useage: Drovask [srcDirPath]");
        return -1;
    }
    MachineInfo info;
    if (!SystemInfoParser::readSystemInfo(MACHINE_INFO_PATH, info)) {
        puts("machineinfo.ini read failed");
        return -2;
    }
    CopyList copyList;
    if (buildCopyList(info.getHardwareModel(), info.getHardwareCode(), argv[1], copyList) != 0)
        return -3;
    if (copyFiles(copyList) != 0)
        return -4;
    puts("FileCopy Complete");
    return 0;
}
