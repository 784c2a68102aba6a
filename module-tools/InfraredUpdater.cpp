#include "InfraredUpdater.h"

#include <cstdio>
#include <map>
#include <vector>

#include "core/SafePointer.h"
#include "device/MachineInfo.h"
#include "device/ModuleConfigKeys.h"
#include "device/ModuleRecord.h"
#include "device/SystemInfoKeys.h"
#include "device/SystemInfoParser.h"
#include "device/hardware_code_node.h"
#include "device/module_config_reader.h"
#include "device/module_param.h"
#include "gpio_state.h"
#include "text/value_convert.h"
#include "xml/XmlConfigureNode.h"
#include "xml/XmlConfigureTool.h"

// The program's messages go to standard output; the lines that only say why
// go to standard error, so that the output holds the messages alone.
namespace
{
constexpr int INFRARED_MARK = 2;

/// Says on standard error why the tool did not open or write the file. @returns 0.
int leftUnchanged(const std::string& path, const XmlConfigureTool& tool)
{
    fprintf(stderr, "%s left unchanged: %s\n", path.c_str(), tool.getFailureReason().c_str());
    return 0;
}

/// Says on standard error why the file did not open for reading.
void didNotOpen(const std::string& path, const std::string& reason)
{
    fprintf(stderr, "%s did not open: %s\n", path.c_str(), reason.c_str());
}

/// Appends text to the details of one code node's items.
/// @returns the number changed, or -1 when the node has no items or an item
/// has no detail or one that would swallow the text.
int appendToItems(const SafePointer<XmlConfigureNode>& codeNode, const std::string& text)
{
    XmlConfigureItemList items;
    if (codeNode->getItemList(items) == 0)
        return -1;
    int changed = 0;
    for (SafePointer<XmlConfigureItem>& item : items) {
        std::string detail;
        if (item->getProperty(DETAIL_KEY, detail) == 0)
            return -1;
        if (hasModuleParam(detail, InfraredUpdater::NEW_INFRARED_KEY))
            continue;
        // A detail that leaves a group open would take the text into that
        // group: the parameters would not be read, and every run would
        // append them again.
        if (!keepsItsKeys(detail, text)) {
            fprintf(stderr, "detail \"%s\" leaves a group open, not changed\n", detail.c_str());
            return -1;
        }
        item->setProperty(DETAIL_KEY, detail + text);
        ++changed;
    }
    return changed;
}
} // namespace

void InfraredUpdater::updateModuleConfig()
{
    if (checkNeedUpdate() == 0) {
        puts("no need to update moduleConfig.xml");
        return;
    }
    puts("update moduleConfig.xml");
    std::string model;
    std::string code;
    if (getHardwareInfo(model, code) == 0) {
        puts("update moduleConfig.xml failed, getHardwareInfo failed");
        return;
    }
    if (appendModuleDetail(MODULE_CONFIG_PATH, model, code, NEW_INFRARED_DETAIL) == 1)
        puts("update moduleConfig.xml success.");
    else
        puts("update moduleConfig.xml failed");
}

int InfraredUpdater::checkNeedUpdate()
{
    std::string model;
    std::string code;
    if (getHardwareInfo(model, code) == 0)
        return 0;
    std::vector<ModuleRecord> records;
    std::string openFailure;
    if (parseModuleConfigure(MODULE_CONFIG_PATH, model, code, records, openFailure) == 0 || records.size() != 1) {
        if (!openFailure.empty())
            didNotOpen(MODULE_CONFIG_PATH, openFailure);
        printf("parse ModuleConfigure failed, vector size[%d]\n", static_cast<int>(records.size()));
        return 0;
    }
    const std::string& detail = records[0].getDetail();
    std::string infraredText;
    int infrared = 0;
    if (getModuleParam(moduleParamsOf(detail), "isInfrared", infraredText) != 0)
        stringToValue(infraredText, infrared);
    if (infrared != INFRARED_MARK)
        return 0;
    int level = 0;
    if (readGpioLevel(GPIO38_PATH, level) == 0) {
        puts("open GPIO38 failed");
        return 0;
    }
    printf("GPIO38_Value = %d\n", level);
    if (level == 0)
        return 0;
    return hasModuleParam(detail, NEW_INFRARED_KEY) ? 0 : 1;
}

int InfraredUpdater::getHardwareInfo(std::string& model, std::string& code)
{
    MachineInfo info;
    // An empty code is none: it would name every code node of the model.
    if (!SystemInfoParser::readSystemInfo(MACHINE_INFO_PATH, info) || info.getHardwareCode().empty()) {
        puts("parse HardwareCode failed...");
        return 0;
    }
    model = info.getHardwareModel();
    code = info.getHardwareCode();
    return 1;
}

int InfraredUpdater::appendModuleDetail(const std::string& path, const std::string& modelNode,
                                        const std::string& hardwareCode, const std::string& text)
{
    XmlConfigureTool tool;
    if (tool.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) == 0)
        return leftUnchanged(path, tool);
    // A failure drops the tool without close: the file stays as it was.
    const int changed = appendToDetails(tool, modelNode, hardwareCode, text);
    if (changed < 0)
        return 0;
    if (changed == 0)
        return 1;
    // The tool refuses to write a document that would not read back as it
    // holds it, or one without a label that describes its bytes (a GB2312
    // file is written under its own); the file then stays as it was.
    return tool.close() == 1 ? 1 : leftUnchanged(path, tool);
}

int InfraredUpdater::appendToDetails(XmlConfigureTool& tool, const std::string& modelNode,
                                     const std::string& hardwareCode, const std::string& text)
{
    SafePointer<XmlConfigureNode> model;
    XmlConfigureNodeList codeNodes;
    // An empty code is no code: it names no node, and is a failure here.
    if (hardwareCode.empty() || tool.getConfigNode(modelNode, model) == 0 ||
        findCodeNodes(model, hardwareCode, CodeMatch::NAME_CONTAINS_CODE, codeNodes) == 0)
        return -1;
    int changed = 0;
    for (const SafePointer<XmlConfigureNode>& codeNode : codeNodes) {
        const int changedHere = appendToItems(codeNode, text);
        if (changedHere < 0)
            return -1;
        changed += changedHere;
    }
    return changed;
}
