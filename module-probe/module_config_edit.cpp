#include "module_config_edit.h"

#include <map>
#include <vector>

#include "device/module_param.h"
#include "module_probe.h"
#include "text/encoding_convert.h"
#include "text/key_value_util.h"
#include "xml/XmlConfigureTool.h"
#include "xml/XmlFile.h"

namespace
{
constexpr const char MODULE_NODE[] = "Module";
constexpr const char OLD_MODULE_MARK[] = "TRQ4400";
constexpr int OLD_MODULE_ID = 24;
constexpr const char OLD_MODULE_PARAMETERS[] = "(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)";
constexpr const char SENSOR_KEY[] = "Sensor";
constexpr const char CODE_SEPARATOR[] = ",";

// What an edit did to the document: only a changed one is written back.
enum class Edit
{
    FAILED,
    UNCHANGED,
    CHANGED
};

/// Opens the file for update and lists the named children of the root's node.
/// @returns 1, or 0 when the file, the node or any named child is missing.
int openChildren(XmlConfigureTool& tool, const std::string& path, const std::string& nodeName,
                 XmlConfigureNodeList& children)
{
    SafePointer<XmlConfigureNode> node;
    if (tool.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) == 0 || tool.getConfigNode(nodeName, node) == 0)
        return 0;
    return node->getAllConfigNodeList(children);
}

/// @returns 1 when a piece of the name, read as a list of codes, contains the code.
bool namesCode(const std::string& name, const std::string& hardwareCode)
{
    std::vector<std::string> codes;
    splitByDelimiter(name, codes, CODE_SEPARATOR);
    for (const std::string& piece : codes) {
        if (piece.find(hardwareCode) != std::string::npos)
            return true;
    }
    return false;
}

bool hasSensorKey(const std::string& detail)
{
    std::map<std::string, std::string> params;
    parseModuleParam(params, detail);
    return params.count(SENSOR_KEY) != 0;
}

/// Appends the group to the first item's detail unless it is there already.
Edit markFirstItem(SafePointer<XmlConfigureNode>& codeNode)
{
    XmlConfigureItemList items;
    if (codeNode->getItemList(items) == 0)
        return Edit::FAILED;
    std::string detail;
    items.front()->getProperty("detail", detail); // missing counts as empty
    if (hasSensorKey(detail))
        return Edit::UNCHANGED;
    // A detail that leaves a group open would take the group into it.
    if (!keepsItsKeys(detail, NEW_SENSOR_GROUP))
        return Edit::FAILED;
    const std::string marked = detail + NEW_SENSOR_GROUP;
    // A cut detail would lose its own end together with the group.
    if (XmlFile::storedLength(marked, items.front()->getEncoding()) != marked.size())
        return Edit::FAILED;
    items.front()->setProperty("detail", marked);
    return Edit::CHANGED;
}

Edit markNewSensorChild(XmlConfigureNodeList& children, const std::string& hardwareCode)
{
    for (SafePointer<XmlConfigureNode>& child : children) {
        std::string name;
        if (child->getNodeName(name) == 0)
            return Edit::FAILED;
        if (namesCode(name, hardwareCode))
            return markFirstItem(child);
    }
    return Edit::UNCHANGED;
}

Edit configureOldModule(XmlConfigureNodeList& children)
{
    for (SafePointer<XmlConfigureNode>& child : children) {
        std::string name;
        if (child->getNodeName(name) == 0)
            return Edit::FAILED;
        if (name.find(OLD_MODULE_MARK) == std::string::npos)
            continue;
        std::string moduleId;
        std::string parameters;
        child->getProperty("moduleId", moduleId);
        child->getProperty("parameters", parameters);
        if (moduleId == std::to_string(OLD_MODULE_ID) && parameters == OLD_MODULE_PARAMETERS)
            return Edit::UNCHANGED;
        child->setProperty("moduleId", OLD_MODULE_ID);
        child->setProperty("parameters", OLD_MODULE_PARAMETERS);
        return Edit::CHANGED;
    }
    return Edit::UNCHANGED;
}

/// Writes the file back only when the edit changed it. @returns the edit's result.
int finish(XmlConfigureTool& tool, Edit edit)
{
    // Dropping a tool without close writes nothing.
    if (edit == Edit::CHANGED)
        return tool.close();
    return edit == Edit::UNCHANGED ? 1 : 0;
}
} // namespace

int markNewSensor(SensorSerialPort& port)
{
    // Without the code every name would contain it: nothing may be marked then.
    std::string hardwareCode;
    if (getHardwareInfo(port, hardwareCode) == 0)
        return 0;
    return markNewSensorIn(MODULE_CONFIG_PATH, hardwareCode);
}

int configureOldSensor()
{
    return configureOldSensorIn(MODULE_CONFIG_PATH);
}

int markNewSensorIn(const std::string& path, const std::string& hardwareCode)
{
    XmlConfigureTool tool;
    XmlConfigureNodeList children;
    if (hardwareCode.empty() || openChildren(tool, path, PRODUCT_MODEL, children) == 0)
        return 0;
    return finish(tool, markNewSensorChild(children, hardwareCode));
}

int configureOldSensorIn(const std::string& path)
{
    XmlConfigureTool tool;
    XmlConfigureNodeList children;
    if (openChildren(tool, path, MODULE_NODE, children) == 0)
        return 0;
    return finish(tool, configureOldModule(children));
}
