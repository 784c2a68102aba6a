#include "module_config_edit.h"

#include "device/ModuleConfigKeys.h"
#include "device/hardware_code_node.h"
#include "device/module_param.h"
#include "module_probe.h"
#include "xml/XmlConfigureTool.h"
#include "xml/XmlFile.h"

namespace
{
constexpr const char OLD_MODULE_MARK[] = "TRQ4400";
constexpr int OLD_MODULE_ID = 24;
constexpr const char OLD_MODULE_PARAMETERS[] = "(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)";
constexpr const char SENSOR_KEY[] = "Sensor";

// What an edit did to the document: only a changed one is written back.
enum class Edit
{
    FAILED,
    UNCHANGED,
    CHANGED
};

/// Opens the file for update and takes the root's node of that name.
/// @returns 1, or 0 when the file or the node is missing.
int openNode(XmlConfigureTool& tool, const std::string& path, const std::string& nodeName,
             SafePointer<XmlConfigureNode>& node)
{
    if (tool.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) == 0)
        return 0;
    return tool.getConfigNode(nodeName, node);
}

/// Appends the group to the first item's detail unless it is there already.
Edit markFirstItem(SafePointer<XmlConfigureNode>& codeNode)
{
    XmlConfigureItemList items;
    if (codeNode->getItemList(items) == 0)
        return Edit::FAILED;
    std::string detail;
    items.front()->getProperty(DETAIL_KEY, detail); // missing counts as empty
    if (hasModuleParam(detail, SENSOR_KEY))
        return Edit::UNCHANGED;
    // A detail that leaves a group open would take the group into it.
    if (!keepsItsKeys(detail, NEW_SENSOR_GROUP))
        return Edit::FAILED;
    const std::string marked = detail + NEW_SENSOR_GROUP;
    // A cut detail would lose its own end together with the group.
    if (XmlFile::storedLength(marked, items.front()->getEncoding()) != marked.size())
        return Edit::FAILED;
    items.front()->setProperty(DETAIL_KEY, marked);
    return Edit::CHANGED;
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
        child->getProperty(MODULE_ID_KEY, moduleId);
        child->getProperty(PARAMETERS_KEY, parameters);
        if (moduleId == std::to_string(OLD_MODULE_ID) && parameters == OLD_MODULE_PARAMETERS)
            return Edit::UNCHANGED;
        child->setProperty(MODULE_ID_KEY, OLD_MODULE_ID);
        child->setProperty(PARAMETERS_KEY, OLD_MODULE_PARAMETERS);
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
    SafePointer<XmlConfigureNode> model;
    XmlConfigureNodeList codeNodes;
    // An empty code is no code: it names no node, and is a failure here.
    if (hardwareCode.empty() || openNode(tool, path, PRODUCT_MODEL, model) == 0 ||
        findCodeNodes(model, hardwareCode, CodeMatch::LISTED_CODE_CONTAINS_CODE, codeNodes) == 0)
        return 0;
    return finish(tool, codeNodes.empty() ? Edit::UNCHANGED : markFirstItem(codeNodes.front()));
}

int configureOldSensorIn(const std::string& path)
{
    XmlConfigureTool tool;
    SafePointer<XmlConfigureNode> modules;
    XmlConfigureNodeList children;
    if (openNode(tool, path, MODULE_NODE, modules) == 0 || modules->getAllConfigNodeList(children) == 0)
        return 0;
    return finish(tool, configureOldModule(children));
}
