/*
 * Reads the update configuration through XmlConfigureTool into a local UpdateConfig and copies it
 * to the caller only when every part was read, so a half-read file never reaches out.
 * readUpdateConfig opens the file, readDocument finds the UpdateParam node and the UpdateFileList
 * items, and readParam and readItem take each node's properties; the first missing one ends the
 * whole read with 0.
 */
#include "UpdateConfig.h"

#include "core/SafePointer.h"
#include "xml/XmlConfigureNode.h"
#include "xml/XmlConfigureTool.h"

namespace
{
/// @returns 1 when every property of the node was there.
int readParam(const SafePointer<XmlConfigureNode>& node, UpdateParam& param)
{
    std::string deviceName;
    int baudRate = 0;
    int dataBits = 0;
    int stopBits = 0;
    int parity = 0;
    // Property names are matched as written, mixed case included; the chain stops at the first
    // missing one, and param is set only after all five were found, so a failed read leaves it
    // untouched.
    if (node->getProperty("deviceName", deviceName) != 1 || node->getProperty("BaudRate", baudRate) != 1 ||
        node->getProperty("DataBits", dataBits) != 1 || node->getProperty("StopBits", stopBits) != 1 ||
        node->getProperty("Parity", parity) != 1)
        return 0;
    param.setDeviceName(deviceName);
    param.setBaudRate(baudRate);
    param.setDataBits(dataBits);
    param.setStopBits(stopBits);
    param.setParity(parity);
    return 1;
}

/// @returns 1 when every required property of the item was there; the
/// optional ones keep their defaults (empty mask, no force, any version).
int readItem(const SafePointer<XmlConfigureItem>& element, UpdateFileItem& item)
{
    int armType = 0;
    int hardwareInfoLength = 0;
    std::string armName;
    std::string versionPosition;
    std::string hardwareInfoPosition;
    std::string fileName;
    // Six required properties; one missing here rejects the whole configuration, not just this
    // item.
    if (element->getProperty("armType", armType) != 1 || element->getProperty("armName", armName) != 1 ||
        element->getProperty("versionPosition", versionPosition) != 1 ||
        element->getProperty("hardwareInfoPosition", hardwareInfoPosition) != 1 ||
        element->getProperty("fileName", fileName) != 1 ||
        element->getProperty("hardwareInfoLength", hardwareInfoLength) != 1)
        return 0;
    std::string mask;
    bool forceUpdate = false;
    bool higherVersion = false;
    // These results are not checked, so a missing optional property never fails the item.
    element->getProperty("hardwareInfoMask", mask);
    element->getProperty("ForceUpdate", forceUpdate);
    element->getProperty("HigherVersion", higherVersion);

    item.setArmType(armType);
    item.setArmName(armName);
    item.setVersionPosition(versionPosition);
    item.setHardwareInfoPosition(hardwareInfoPosition);
    item.setFileName(fileName);
    item.setHardwareInfoLength(hardwareInfoLength);
    item.setHardwareInfoMask(mask);
    item.setForceUpdate(forceUpdate);
    item.setHigherVersion(higherVersion);
    return 1;
}

/// @returns 1 when the document holds both nodes and every item whole.
int readDocument(const XmlConfigureTool& tool, UpdateConfig& config)
{
    SafePointer<XmlConfigureNode> paramNode;
    if (tool.getConfigNode("UpdateParam", paramNode) != 1 || readParam(paramNode, config.m_param) != 1)
        return 0;
    SafePointer<XmlConfigureNode> listNode;
    XmlConfigureItemList elements;
    // An empty list is accepted: the loop adds nothing and the result is 1.
    if (tool.getConfigNode("UpdateFileList", listNode) != 1 || listNode->getItemList(elements) != 1)
        return 0;
    for (const SafePointer<XmlConfigureItem>& element : elements) {
        UpdateFileItem item;
        // Items already pushed stay in the local config, which is thrown away on this failure.
        if (readItem(element, item) != 1)
            return 0;
        config.m_items.push_back(item);
    }
    return 1;
}
} // namespace

int readUpdateConfig(const std::string& path, UpdateConfig& out)
{
    XmlConfigureTool tool;
    if (tool.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_READ) != 1)
        return 0;
    UpdateConfig config;
    const int result = readDocument(tool, config);
    // Read only: the close writes nothing.
    tool.close();
    // out is replaced whole only on success and keeps its earlier contents on any failure.
    if (result == 1)
        out = config;
    return result;
}
