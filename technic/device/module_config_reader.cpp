/*
 * Reads the module records of one hardware code from the module configuration.
 * parseModuleConfigure opens the document through the open callback and keeps the failure reason.
 * readModuleRecords then takes the first code node under the model node whose name contains the
 * code, and turns each of its items into a ModuleRecord with readModuleItem. That helper joins an
 * item's moduleName to a node under MODULE_NODE, which holds moduleId and parameters, and takes
 * detail from the item itself.
 */
#include "device/module_config_reader.h"

#include "core/SafePointer.h"
#include "device/ModuleConfigKeys.h"
#include "device/hardware_code_node.h"
#include "text/value_convert.h"
#include "xml/XmlConfigureNode.h"
#include "xml/XmlConfigureTool.h"

namespace
{
/// @returns 1 and the first child of the model node whose name contains the code, or 0.
int findCodeNode(const XmlConfigureTool& tool, const std::string& modelNode, const std::string& hardwareCode,
                 SafePointer<XmlConfigureNode>& codeNode)
{
    SafePointer<XmlConfigureNode> model;
    XmlConfigureNodeList codeNodes;
    // findCodeNodes returns 1 even when no name matches, so the empty list has to be checked as
    // well; an empty code also arrives here with an empty list.
    if (tool.getConfigNode(modelNode, model) == 0 ||
        findCodeNodes(model, hardwareCode, CodeMatch::NAME_CONTAINS_CODE, codeNodes) == 0 || codeNodes.empty())
        return 0;
    codeNode = codeNodes.front();
    return 1;
}

/// @returns 1 and the record of one module item, or 0 when a part of it is missing.
int readModuleItem(const XmlConfigureTool& tool, const SafePointer<XmlConfigureItem>& item, ModuleRecord& record)
{
    std::string moduleName;
    std::string detail;
    if (item->getProperty(MODULE_NAME_KEY, moduleName) == 0 || item->getProperty(DETAIL_KEY, detail) == 0)
        return 0;
    // Looked up again for every item: files hold a handful of items.
    SafePointer<XmlConfigureNode> modules;
    SafePointer<XmlConfigureNode> module;
    if (tool.getConfigNode(MODULE_NODE, modules) == 0 || modules->getConfigNode(moduleName, module) == 0)
        return 0;
    std::string moduleIdText;
    std::string parameters;
    if (module->getProperty(MODULE_ID_KEY, moduleIdText) == 0 || module->getProperty(PARAMETERS_KEY, parameters) == 0)
        return 0;
    int moduleId = 0;
    // moduleId starts at 0, and the conversion's result is not looked at: the item still yields a
    // record.
    stringToValue(moduleIdText, moduleId);
    record.setModuleId(moduleId).setParameters(parameters).setDetail(detail);
    return 1;
}
} // namespace

int openModuleConfigure(XmlConfigureTool& tool, const std::string& path)
{
    return tool.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_READ);
}

int parseModuleConfigure(const std::string& path, const std::string& modelNode, const std::string& hardwareCode,
                         std::vector<ModuleRecord>& records, ModuleConfigureOpen open)
{
    std::string openFailure;
    return parseModuleConfigure(path, modelNode, hardwareCode, records, openFailure, open);
}

int parseModuleConfigure(const std::string& path, const std::string& modelNode, const std::string& hardwareCode,
                         std::vector<ModuleRecord>& records, std::string& openFailure, ModuleConfigureOpen open)
{
    // Read only: the tool is dropped without close, which writes nothing in mode 1.
    XmlConfigureTool tool;
    if (open(tool, path) == 0) {
        openFailure = tool.getFailureReason();
        return 0;
    }
    // Cleared only on success, so a caller that reuses one string never sees the reason left by an
    // earlier failed open.
    openFailure.clear();
    return readModuleRecords(tool, modelNode, hardwareCode, records);
}

int readModuleRecords(const XmlConfigureTool& tool, const std::string& modelNode, const std::string& hardwareCode,
                      std::vector<ModuleRecord>& records)
{
    SafePointer<XmlConfigureNode> codeNode;
    XmlConfigureItemList items;
    if (findCodeNode(tool, modelNode, hardwareCode, codeNode) == 0 || codeNode->getItemList(items) == 0)
        return 0;
    for (const SafePointer<XmlConfigureItem>& item : items) {
        ModuleRecord record;
        // A failing item ends the loop at once. The records of the items before it stay appended,
        // and later items are not read.
        if (readModuleItem(tool, item, record) == 0)
            return 0;
        records.push_back(record);
    }
    return 1;
}
