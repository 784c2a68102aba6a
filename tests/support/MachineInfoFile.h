#ifndef MACHINE_INFO_FILE_H
#define MACHINE_INFO_FILE_H

#include <string>

// The factory's machine information as the programs' tests write it: its
// camera path and a whole machineinfo.ini with the thirteen keys that the
// machine-information parser requires, in the order its writer gives them.

const std::string MACHINE_INFO = "/mnt/mtd/code/factory_setting/machineinfo.ini";

/// A whole machineinfo.ini for the hardware model and code, each line ended by lineEnd.
inline std::string machineInfoText(const std::string& model, const std::string& code,
                                   const std::string& lineEnd = "\n")
{
    const std::string lines[] = {"DeviceType=3",
                                 "ManufacturerId=7",
                                 "ManufacturerName=Maker",
                                 "ProductModel=QAR540",
                                 "ProductDescription=Network camera",
                                 "HardwareModel=" + model,
                                 "HardwareCode=" + code,
                                 "HardwareDescription=Board",
                                 "ProgramDir=/hd1/program",
                                 "LogDir=/mnt/mtd/log",
                                 "MACAddress=00:11:22:33:44:55",
                                 "BarCode=A1B2C3",
                                 "ProductionTime=2012-05-06"};
    std::string text;
    for (const std::string& line : lines)
        text += line + lineEnd;
    return text;
}

#endif
