#ifndef MODULE_TOOLS_WORLD_H
#define MODULE_TOOLS_WORLD_H

#include <string>

// The camera files that Siltane and Feravon read, as the tests write them.

const std::string MACHINE_INFO = "/mnt/mtd/code/factory_setting/machineinfo.ini";
const std::string MODULE_CONFIG = "/hd1/moduleConfig/moduleConfig.xml";
const std::string SENSOR_FILE_COPY = "/hd1/moduleConfig/sensorFileCopy.xml";
const std::string GPIO38 = "/proc/gio/gio38";

/// A whole machineinfo.ini with the thirteen keys, each line ended by lineEnd.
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

/// An item line of a code node, as the configuration tool prints it (two TABs deep).
inline std::string moduleItem(const std::string& moduleName, const std::string& detail)
{
    return "\t\t\t<ConfigItem moduleName=\"" + moduleName + "\" detail=\"" + detail + "\" />\n";
}

/// A code node with its items, as the configuration tool prints it.
inline std::string codeNode(const std::string& name, const std::string& items)
{
    return "\t\t<Configure name=\"" + name + "\">\n" + items + "\t\t</Configure>\n";
}

/// A module configuration, as the configuration tool prints it, with one
/// model node holding the code nodes and a "Module" node with the modules
/// Sensor16 (id 16), Lens (id 3) and Sensor7 (id 7).
inline std::string moduleConfigText(const std::string& model, const std::string& codeNodes,
                                    const std::string& encoding = "utf-8")
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" ?>\n"
           "<Configure name=\"ModuleConfig\">\n"
           "\t<Configure name=\"" + model + "\">\n" + codeNodes + "\t</Configure>\n"
           "\t<Configure name=\"Module\">\n"
           "\t\t<Configure name=\"Sensor16\" moduleId=\"16\" parameters=\"(RS485=38400,8,0,0)\" />\n"
           "\t\t<Configure name=\"Lens\" moduleId=\"3\" parameters=\"\" />\n"
           "\t\t<Configure name=\"Sensor7\" moduleId=\"7\" parameters=\"(Sensor=7)\" />\n"
           "\t</Configure>\n"
           "</Configure>\n";
}

#endif
