#ifndef INFRARED_UPDATER_H
#define INFRARED_UPDATER_H

#include <string>

class XmlConfigureTool;

// Siltane's application object: decides whether the module configuration of
// this camera needs the new-infrared parameters (the fitted module is marked
// "isInfrared=2", GPIO line 38 reads non-zero, and the module has no
// "isNewInfrared" yet) and, when it does, appends them to the module's
// detail in /hd1/moduleConfig/moduleConfig.xml.
//
// No state of its own; single-threaded. The module configuration is read and
// written without a lock: Corvane edits the same file and must not run at the
// same time. Every outcome is printed on standard output; a line that only
// says why (a file that did not open or was not written, a detail left
// unchanged) goes to standard error, so that the output holds the outcomes alone.
class InfraredUpdater
{
public:
    static constexpr const char* GPIO38_PATH = "/proc/gio/gio38";
    static constexpr const char* NEW_INFRARED_DETAIL =
        "(isNewInfrared=1)(GPIOInfraredLight=0,80,0)(GPIODNLevel=0,47,0)";
    /// The key whose presence in a detail means the parameters are there already.
    static constexpr const char* NEW_INFRARED_KEY = "isNewInfrared";

    /// Checks, updates when needed, and prints the outcome.
    void updateModuleConfig();
    /// @returns 1 when the update is needed, else 0 (the reason is printed;
    /// a module configuration that does not open is named with the tool's
    /// reason on standard error, "<path> did not open: <why>", and
    /// "parse ModuleConfigure failed..." is printed).
    int checkNeedUpdate();
    /// @returns 1 with the hardware model and code of the machine information;
    /// 0 ("parse HardwareCode failed..." printed) when it cannot be read or
    /// its hardware code is empty.
    int getHardwareInfo(std::string& model, std::string& code);
    /// Appends text to the "detail" of every item of every child of the model
    /// node whose name contains the hardware code (CodeMatch::NAME_CONTAINS_CODE,
    /// hardware_code_node.h), except details that carry
    /// NEW_INFRARED_KEY already, and writes the file back when anything changed.
    /// @returns 1 when the file was processed (and, if changed, written); 0
    /// with the file unchanged for an empty code, a file that cannot be opened,
    /// a missing model node, a matching child without items, an item
    /// without detail or with one that leaves a group open (said on standard
    /// error: the text would become part of that group), or a failed write
    /// (which includes a document that the tool refuses to write, see
    /// XmlConfigureTool::close). Where the tool does not open or write the
    /// file, the reason it gives goes to standard error: "<path> left
    /// unchanged: <why>".
    int appendModuleDetail(const std::string& path, const std::string& modelNode, const std::string& hardwareCode,
                           const std::string& text);

    /// The edit of appendModuleDetail on an open document.
    /// @returns the number of details changed; -1 for an empty code, a
    /// missing model node, no named child, a matching child without items or
    /// an item without detail or with one that leaves a group open (details
    /// changed before stay changed in the document).
    static int appendToDetails(XmlConfigureTool& tool, const std::string& modelNode, const std::string& hardwareCode,
                               const std::string& text);
};

#endif
