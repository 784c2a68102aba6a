#ifndef UPDATE_CONFIG_TEXT_H
#define UPDATE_CONFIG_TEXT_H

#include <string>
#include <utility>
#include <vector>

// Texts of update configurations for the tests: the "UpdateParam" node and
// the "UpdateFileList" items, each given as its attributes in order.
using XmlAttributes = std::vector<std::pair<std::string, std::string>>;

inline std::string xmlAttributes(const XmlAttributes& attributes)
{
    std::string text;
    for (const auto& [name, value] : attributes)
        text += " " + name + "=\"" + value + "\"";
    return text;
}

/// The line settings of a controller on a pseudo-terminal at deviceName.
inline XmlAttributes updateParam(const std::string& deviceName)
{
    return {{"deviceName", deviceName}, {"BaudRate", "115200"}, {"DataBits", "8"}, {"StopBits", "0"}, {"Parity", "0"}};
}

/// An item with every required property, the optional ones appended.
inline XmlAttributes updateItem(int armType, const std::string& armName, const std::string& fileName,
                                const std::string& versionPosition, const std::string& hardwareInfoPosition,
                                int hardwareInfoLength, const XmlAttributes& optional = {})
{
    XmlAttributes item = {{"armType", std::to_string(armType)},
                          {"armName", armName},
                          {"versionPosition", versionPosition},
                          {"hardwareInfoPosition", hardwareInfoPosition},
                          {"fileName", fileName},
                          {"hardwareInfoLength", std::to_string(hardwareInfoLength)}};
    item.insert(item.end(), optional.begin(), optional.end());
    return item;
}

inline std::string updateConfigText(const XmlAttributes& param, const std::vector<XmlAttributes>& items)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<Configure name=\"MCUUpdate\">\n";
    text += "  <Configure name=\"UpdateParam\"" + xmlAttributes(param) + " />\n";
    text += "  <Configure name=\"UpdateFileList\">\n";
    for (const XmlAttributes& item : items)
        text += "    <ConfigItem" + xmlAttributes(item) + " />\n";
    text += "  </Configure>\n</Configure>\n";
    return text;
}

#endif
