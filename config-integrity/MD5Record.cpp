#include "MD5Record.h"

#include <cstdio>

#include "IntegrityFiles.h"
#include "MD5CodeTool.h"
#include "VerifiedCopy.h"
#include "core/KwNew.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "xml/XmlConfigureTool.h"

namespace
{
const char SOURCE[] = "MD5Record";
// The pause before each listed file and before each of its records.
const TimeValue STEP_PAUSE(0, 100000);

/// Backs the file up and then records its digest, in every node read with
/// its path or else in a new node. @returns false when the file cannot be read.
bool updateOne(XmlConfigureTool& tool, XmlConfigureNodeList& nodes, const std::string& path)
{
    sleepFor(STEP_PAUSE);
    bool recorded = false;
    std::string digest;
    for (SafePointer<XmlConfigureNode>& node : nodes) {
        std::string nodePath;
        node->getProperty(PATH_KEY, nodePath);
        if (nodePath != path)
            continue;
        recorded = true;
        sleepFor(STEP_PAUSE);
        if (!digestOrReport(path, digest))
            return false;
        if (backupFile(path, digest) == 1)
            node->setProperty(MD5_KEY, digest);
    }
    if (recorded)
        return true;
    if (!digestOrReport(path, digest))
        return false;
    if (backupFile(path, digest) == 1)
        addFileRecord(tool, path, digest);
    return true;
}
} // namespace

bool digestOrReport(const std::string& path, std::string& digest)
{
    if (MD5CodeTool().getFileMD5Code(path, digest) == 1)
        return true;
    printf("  %s getFileMD5Code error! \n", path.c_str());
    return false;
}

void addFileRecord(XmlConfigureTool& tool, const std::string& path, const std::string& digest)
{
    SafePointer<XmlConfigureNode> node(new (SOURCE, __LINE__) XmlConfigureNode(RECORD_NODE_NAME, ENCODING_UTF8));
    node->setProperty(PATH_KEY, path);
    node->setProperty(MD5_KEY, digest);
    tool.addNode(node);
}

bool recordCanHold(const std::string& path)
{
    XmlConfigureTool record;
    XmlConfigureTool readBack;
    XmlConfigureNodeList nodes;
    std::string text;
    if (record.create(ENCODING_UTF8) == 0)
        return false;
    addFileRecord(record, path, std::string(32, '0'));
    if (record.getXmlText(text) == 0 || readBack.loadText(text, ENCODING_UTF8) == 0 ||
        readBack.getAllConfigNodeList(nodes) == 0)
        return false;
    const std::vector<FileRecord> records = readFileRecords(nodes);
    return records.size() == 1 && records[0].m_strPath == path;
}

std::vector<FileRecord> readFileRecords(const XmlConfigureNodeList& nodes)
{
    std::vector<FileRecord> records;
    for (const SafePointer<XmlConfigureNode>& node : nodes) {
        FileRecord record;
        node->getProperty(PATH_KEY, record.m_strPath);
        node->getProperty(MD5_KEY, record.m_strDigest);
        records.push_back(record);
    }
    return records;
}

int backupFile(const std::string& path, const std::string& digest)
{
    std::string command;
    const int result = copyVerified(path, backupPathOf(path), digest, command);
    if (!command.empty())
        puts(command.c_str());
    // Why a backup was not made is ours to add: it goes to standard error,
    // so that the output holds the tool's own messages alone.
    if (result == COPY_TOO_LONG)
        fprintf(stderr, "  %s backup command too long, not backed up \n", path.c_str());
    else if (result != COPY_DONE)
        fprintf(stderr, "  %s backup failed, record not updated \n", path.c_str());
    return result == COPY_DONE ? 1 : 0;
}

void updateFileMD5(const std::vector<std::string>& paths)
{
    XmlConfigureTool tool;
    if (tool.open(RECORD_FILE, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) == 0) {
        printf("open %s error! \n", RECORD_FILE);
        return;
    }
    XmlConfigureNodeList nodes;
    if (tool.getAllConfigNodeList(nodes) == 0) {
        puts("getAllConfigNodeList error! ");
        return;
    }
    for (const std::string& path : paths)
        if (!updateOne(tool, nodes, path))
            return; // the document is dropped: the record file stays as it was
    if (tool.close() == 0)
        printf("close %s error! \n", RECORD_FILE);
}
