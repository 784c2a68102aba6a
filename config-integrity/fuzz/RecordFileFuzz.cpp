// Fuzz target of the digest record file, CheckMD5Info.xml, read as command 2
// reads it before it restores anything: the text parsed as a configuration
// document, its records taken (a missing attribute reads as empty), and for
// each record the decision whether its path may be restored, its backup's
// path and the copy command that would restore it.
//
// Input: the record file's bytes.
//
// Findings: a crash or a read past a buffer; a path judged restorable that
// is not the database file nor a protected name directly in the
// configuration directory; a backup outside the configuration directory or
// not ending in ".bak"; a copy command that does not fit its buffer or does
// not start "cp ".

#include <cstdint>
#include <cstdlib>
#include <string>

#include "IntegrityFiles.h"
#include "MD5Record.h"
#include "VerifiedCopy.h"
#include "xml/XmlConfigureTool.h"

namespace
{
const std::string DIRECTORY = std::string(CONFIG_DIR) + "/";

void expect(bool condition)
{
    if (!condition)
        abort();
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// A name directly in the configuration directory: no further '/', not hidden, protected.
bool isProtectedConfigPath(const std::string& path)
{
    if (!startsWith(path, DIRECTORY))
        return false;
    const std::string name = path.substr(DIRECTORY.size());
    return !name.empty() && name.find('/') == std::string::npos && name[0] != '.' && isProtectedName(name);
}

void checkRecord(const FileRecord& record)
{
    const std::string& path = record.m_strPath;
    if (isRestorablePath(path))
        expect(path == DATABASE_FILE || isProtectedConfigPath(path));
    const std::string backup = backupPathOf(path);
    expect(startsWith(backup, DIRECTORY) && endsWith(backup, BACKUP_SUFFIX));
    expect(backup.find('/', DIRECTORY.size()) == std::string::npos);
    std::string command;
    if (buildCopyCommand(backup, temporaryCopyPath(path), command))
        expect(command.size() < COPY_COMMAND_SIZE && startsWith(command, "cp "));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    XmlConfigureTool tool;
    if (tool.loadText(text, ENCODING_UTF8) == 0)
        return 0;
    XmlConfigureNodeList nodes;
    tool.getAllConfigNodeList(nodes);
    for (const FileRecord& record : readFileRecords(nodes))
        checkRecord(record);
    return 0;
}
