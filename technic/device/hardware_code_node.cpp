/*
 * Selects the children of a model node whose names name a hardware code. findCodeNodes gets all
 * the model's children, returns early for an empty code, and asks namesCode, under the caller's
 * CodeMatch rule, about each child that has a name; matches are appended in the order
 * getAllConfigNodeList gives them.
 */
#include "device/hardware_code_node.h"

#include <vector>

#include "text/key_value_util.h"

namespace
{
constexpr const char CODE_SEPARATOR[] = ",";

bool namesCode(const std::string& name, const std::string& hardwareCode, CodeMatch match)
{
    if (match == CodeMatch::NAME_CONTAINS_CODE)
        return name.find(hardwareCode) != std::string::npos;
    std::vector<std::string> codes;
    // Each comma-separated piece is searched on its own, so a code that spans a separator, such as
    // "1,1", is found in no piece.
    splitByDelimiter(name, codes, CODE_SEPARATOR);
    for (const std::string& listed : codes) {
        if (listed.find(hardwareCode) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

int findCodeNodes(const SafePointer<XmlConfigureNode>& model, const std::string& hardwareCode, CodeMatch match,
                  XmlConfigureNodeList& codeNodes)
{
    XmlConfigureNodeList children;
    if (model->getAllConfigNodeList(children) == 0)
        return 0;
    // An empty code returns 1 with nothing appended, because find of an empty string would match
    // every name.
    if (hardwareCode.empty())
        return 1;
    for (const SafePointer<XmlConfigureNode>& child : children) {
        std::string name;
        if (child->getNodeName(name) != 0 && namesCode(name, hardwareCode, match))
            codeNodes.push_back(child);
    }
    return 1;
}
