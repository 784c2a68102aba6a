#include "SensorFileCopier.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "copy_command.h"
#include "core/SafePointer.h"
#include "device/ModuleConfigKeys.h"
#include "device/ModuleRecord.h"
#include "device/SystemInfoKeys.h"
#include "device/machine_info_text.h"
#include "device/module_config_reader.h"
#include "io/File.h"
#include "system/ReplacingCopy.h"
#include "system/ShellWord.h"
#include "text/encoding_convert.h"
#include "text/value_convert.h"
#include "xml/XmlConfigureNode.h"
#include "xml/XmlConfigureTool.h"

// The program's messages and copy lines go to standard output; the lines
// that only say why (a file that did not open, an item or a copy left out)
// go to standard error, so that the output holds the messages alone.
namespace
{
constexpr const char SENSOR_TYPE_NODE[] = "SensorType";

/// Says on standard error why the file did not open for reading.
void didNotOpen(const char* path, const std::string& reason)
{
    fprintf(stderr, "%s did not open: %s\n", path, reason.c_str());
}

/// Calls copy for each complete item of one sensor-type node.
void copyItemsOf(const SafePointer<XmlConfigureNode>& typeNode, int type, bool force,
                 const SensorFileCopier::CopyAction& copy)
{
    XmlConfigureItemList items;
    typeNode->getItemList(items);
    for (size_t index = 0; index < items.size(); ++index) {
        std::string source;
        std::string dest;
        items[index]->getProperty("source", source);
        items[index]->getProperty("dest", dest);
        // "cp" with one path would take the other for its source or target.
        if (source.empty() || dest.empty()) {
            fprintf(stderr, "SensorType %d item[%d] has no source or dest, skipped\n", type,
                    static_cast<int>(index));
            continue;
        }
        copy(source, dest, force);
    }
}

/// Calls copy for the items of every child of "SensorType" named with the type.
void copyTypeNodes(const SafePointer<XmlConfigureNode>& sensorTypes, int type, bool force,
                   const SensorFileCopier::CopyAction& copy)
{
    XmlConfigureNodeList typeNodes;
    sensorTypes->getAllConfigNodeList(typeNodes);
    for (const SafePointer<XmlConfigureNode>& typeNode : typeNodes) {
        std::string name;
        int nodeType = 0;
        typeNode->getNodeName(name);
        stringToValue(name, nodeType);
        if (nodeType == type)
            copyItemsOf(typeNode, type, force, copy);
    }
}
} // namespace

int SensorFileCopier::run()
{
    std::string code;
    int type = 0;
    if (getHardwareCode(code) == 0 || getSensorType(code, type) == 0)
        return 0;
    if (parseAndExecute(type) == 0) {
        puts("parseAndExecute failed");
        return 0;
    }
    return 1;
}

int SensorFileCopier::getHardwareCode(std::string& code)
{
    return readHardwareCode(MACHINE_INFO_PATH, code);
}

int SensorFileCopier::getSensorType(const std::string& code, int& type)
{
    // A later item that is incomplete does not take the first record's type away.
    std::vector<ModuleRecord> records;
    std::string openFailure;
    parseModuleConfigure(MODULE_CONFIG_PATH, PRODUCT_MODEL, code, records, openFailure);
    if (!openFailure.empty()) {
        didNotOpen(MODULE_CONFIG_PATH, openFailure);
        // A file that cannot be opened at all keeps the message it always had.
        if (File::exists(MODULE_CONFIG_PATH) == 0)
            puts("open failed");
        return 0;
    }
    if (records.empty())
        return 0;
    type = records.front().getModuleId();
    return 1;
}

int SensorFileCopier::parseAndExecute(int type)
{
    XmlConfigureTool tool;
    if (tool.open(SENSOR_FILE_COPY_PATH, ENCODING_UTF8, XmlConfigureTool::MODE_READ) == 0) {
        didNotOpen(SENSOR_FILE_COPY_PATH, tool.getFailureReason());
        printf("open %s failed\n", "sensor.xml");
        return 0;
    }
    return walkCopyList(tool, type, copyFile);
}

int SensorFileCopier::walkCopyList(const XmlConfigureTool& tool, int type, const CopyAction& copy)
{
    XmlConfigureNodeList rootNodes;
    if (tool.getAllConfigNodeList(rootNodes) == 0)
        return 1;
    for (size_t index = 0; index < rootNodes.size(); ++index) {
        const SafePointer<XmlConfigureNode>& node = rootNodes[index];
        std::string name;
        if (node->getNodeName(name) == 0) {
            printf("pRootNodeList[%d] getNodeName failed", static_cast<int>(index));
            return 0;
        }
        // Each node's own value: a text other than true or false leaves it
        // false, never the value of the node before.
        bool force = false;
        if (node->getProperty("force", force) == 0) {
            printf("pRootNodeList[%d] getProperty force failed", static_cast<int>(index));
            return 0;
        }
        if (name == SENSOR_TYPE_NODE)
            copyTypeNodes(node, type, force, copy);
    }
    return 1;
}

void SensorFileCopier::copyFile(const std::string& source, const std::string& dest, bool force)
{
    if (!force && File::exists(dest.c_str()) != 0)
        return;
    std::string command;
    if (buildCopyCommand(source, dest, command) == 0) {
        fprintf(stderr, "copy command too long, not run: %s -> %s\n", source.c_str(), dest.c_str());
        return;
    }
    // The copy goes to a temporary file beside the destination and replaces
    // it only when whole: a copy cut short (a full disk) leaves no partial
    // file that a later run without force would take for a copied one.
    const auto build = [&source](const std::string& temporary, std::string& text) {
        text = copyCommand(source, temporary);
        puts(text.c_str());
        return true;
    };
    if (replaceWithCopy(copyTargetOf(source, dest), build, nullptr, command) != COPY_DONE)
        fprintf(stderr, "copy failed, not changed: %s -> %s\n", source.c_str(), dest.c_str());
}

std::string SensorFileCopier::copyTargetOf(const std::string& source, const std::string& dest)
{
    struct stat status{};
    if (stat(dest.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return dest;
    const size_t slash = source.rfind('/');
    return dest + "/" + (slash == std::string::npos ? source : source.substr(slash + 1));
}
