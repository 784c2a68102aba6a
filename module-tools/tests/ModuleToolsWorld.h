#ifndef MODULE_TOOLS_WORLD_H
#define MODULE_TOOLS_WORLD_H

#include <string>

#include "MachineInfoFile.h"

// The camera files that Siltane and Feravon read, as the tests write them
// (machineinfo.ini: MachineInfoFile.h).

const std::string MODULE_CONFIG = "/hd1/moduleConfig/moduleConfig.xml";
const std::string SENSOR_FILE_COPY = "/hd1/moduleConfig/sensorFileCopy.xml";
const std::string GPIO38 = "/proc/gio/gio38";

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
