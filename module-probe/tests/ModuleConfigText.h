#ifndef MODULE_CONFIG_TEXT_H
#define MODULE_CONFIG_TEXT_H

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "IconvTool.h"

// Module configuration texts for Corvane's tests, written as the
// configuration tool prints them (one TAB a level, "\n" line ends), so that
// a file the tool writes back can be compared byte for byte.

/// One module item of a code node: its "moduleName" and "detail".
struct ModuleItem
{
    std::string moduleName;
    std::string detail;
};

/// A code node under the model node: its name and items.
struct CodeNode
{
    std::string name;
    std::vector<ModuleItem> items;
};

/// A node under "Module": its name, "moduleId" and "parameters".
struct ModuleNode
{
    std::string name;
    std::string moduleId;
    std::string parameters;
};

/// The declaration line that the tool prints for an encoding label.
inline std::string declarationLine(const std::string& encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\" standalone=\"no\" ?>\n";
}

/// A module configuration, declaring the encoding (none when empty), with
/// the code nodes under the model node and the modules under "Module".
inline std::string moduleConfigText(const std::string& encoding, const std::vector<CodeNode>& codes,
                                    const std::vector<ModuleNode>& modules, const std::string& model = "QAR540")
{
    std::string text = encoding.empty() ? "" : declarationLine(encoding);
    text += "<Configure name=\"moduleConfig\">\n";
    text += "\t<Configure name=\"" + model + "\">\n";
    for (const CodeNode& code : codes) {
        if (code.items.empty()) {
            text += "\t\t<Configure name=\"" + code.name + "\" />\n";
            continue;
        }
        text += "\t\t<Configure name=\"" + code.name + "\">\n";
        for (const ModuleItem& item : code.items)
            text += "\t\t\t<ConfigItem moduleName=\"" + item.moduleName + "\" detail=\"" + item.detail + "\" />\n";
        text += "\t\t</Configure>\n";
    }
    text += "\t</Configure>\n";
    text += "\t<Configure name=\"Module\">\n";
    for (const ModuleNode& module : modules) {
        text += "\t\t<Configure name=\"" + module.name + "\" moduleId=\"" + module.moduleId + "\" parameters=\"" +
                module.parameters + "\" />\n";
    }
    text += "\t</Configure>\n";
    text += "</Configure>\n";
    return text;
}

/// The UTF-8 text in GB2312, by iconv(1); empty when iconv refuses it.
inline std::string inGb2312(const std::string& utf8)
{
    const IconvRun run = runIconv("UTF-8", "GB2312", utf8);
    return run.ok ? run.out : std::string();
}

/// The GB2312 text in UTF-8, by iconv(1); empty when iconv refuses it.
inline std::string fromGb2312(const std::string& gb2312)
{
    const IconvRun run = runIconv("GB2312", "UTF-8", gb2312);
    return run.ok ? run.out : std::string();
}

/// A file's identity and change time, to tell a file left alone from one written again.
struct FileStamp
{
    ino_t inode = 0;
    struct timespec changed = {};

    static FileStamp of(const std::string& path)
    {
        struct stat status = {};
        FileStamp stamp;
        if (stat(path.c_str(), &status) == 0) {
            stamp.inode = status.st_ino;
            stamp.changed = status.st_ctim;
        }
        return stamp;
    }
    bool operator==(const FileStamp& other) const
    {
        return inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

#endif
