#include "ConfigSetLoader.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "XmlConfigureTool.h"
#include "core/SafePointer.h"
#include "device/hardware_code_node.h"
#include "system/ShellWord.h"
#include "xml/XmlConfigureItem.h"
#include "xml/XmlConfigureNode.h"

namespace
{
constexpr const char COMMON_NODE[] = "Common";
constexpr const char SOURCE_PATH[] = "srcPath";
constexpr const char DESTINATION_PATH[] = "dstPath";

/// Appends the node's items as copies; items without a path are reported and skipped.
/// @returns 0, or -3 when the node has no items.
int appendItems(const SafePointer<XmlConfigureNode>& node, const std::string& srcDirPath, CopyList& copyList)
{
    XmlConfigureItemList items;
    if (node->getItemList(items) == 0) {
        puts("GetItemList fail");
        return -3;
    }
    int number = 0;
    for (SafePointer<XmlConfigureItem>& item : items) {
        ++number;
        std::string src;
        std::string dst;
        if (item->getProperty(SOURCE_PATH, src) == 0) {
            printf("Load srcPath(%d) Fail\n", number);
            continue;
        }
        if (item->getProperty(DESTINATION_PATH, dst) == 0) {
            printf("Load dstPath(%d) Fail\n", number);
            continue;
        }
        copyList.emplace_back(srcDirPath + src, dst);
    }
    return 0;
}

/// The first named child of the model node whose name holds the code
/// (CodeMatch::NAME_CONTAINS_CODE); an empty code finds nothing.
/// @returns 0 with the node; -4 when the model node has no named child, -2
/// when no name holds the code.
int findCodeNode(const SafePointer<XmlConfigureNode>& model, const std::string& hardwareCode, SafePointer<XmlConfigureNode>& found)
{
    XmlConfigureNodeList codeNodes;
    if (findCodeNodes(model, hardwareCode, CodeMatch::NAME_CONTAINS_CODE, codeNodes) == 0) {
        puts("Get HardwareCodeNodeList fail");
        return -4;
    }
    if (codeNodes.empty()) {
        printf("HardwareCode:%s not found\n", hardwareCode.c_str());
        return -2;
    }
    found = codeNodes.front();
    return 0;
}

bool succeeded(int status)
{
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace

int buildCopyList(const std::string& hardwareModel, const std::string& hardwareCode, const std::string& srcDirPath,
                  CopyList& copyList)
{
    XmlConfigureTool tool;
    const std::string relationPath = srcDirPath + RELATION_FILE;
    if (tool.open(relationPath, XmlConfigureTool::MODE_READ) == 0) {
        // The reason is ours: standard output keeps the loader's own messages alone.
        fprintf(stderr, "%s did not open: %s\n", relationPath.c_str(), tool.getFailureReason().c_str());
        puts("Open configRelation.xml fail");
        return -1;
    }
    SafePointer<XmlConfigureNode> model;
    if (tool.getConfigNode(hardwareModel, model) == 0) {
        printf("HardwareModel:%s not found\n", hardwareModel.c_str());
        return -2;
    }
    SafePointer<XmlConfigureNode> common;
    if (model->getConfigNode(COMMON_NODE, common) == 0) {
        puts("Get CommonNode fail");
        return -2;
    }
    if (appendItems(common, srcDirPath, copyList) != 0)
        return -3;
    SafePointer<XmlConfigureNode> codeNode;
    const int found = findCodeNode(model, hardwareCode, codeNode);
    if (found != 0)
        return found;
    return appendItems(codeNode, srcDirPath, copyList);
}

std::string copyCommandLine(const std::string& src, const std::string& dst)
{
    return copyCommand(src, dst);
}

int copyFiles(const CopyList& copyList)
{
    int failed = 0;
    for (const auto& copy : copyList) {
        const std::string command = copyCommandLine(copy.first, copy.second);
        puts(command.c_str());
        // The shell's own messages then follow the command line they belong to.
        fflush(stdout);
        if (!succeeded(system(command.c_str()))) {
            fprintf(stderr, "FileCopy Fail: %s\n", command.c_str());
            ++failed;
        }
    }
    return failed;
}
