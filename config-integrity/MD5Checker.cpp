// Trellisk: keeps the camera's configuration files intact.
//   Trellisk type FilePath [third]
// type "1" to "5" selects the command (MD5Checker.h); FilePath and the third
// argument are not used. Returns 0 after any command, -1 for a wrong command
// line: the outcome shows on standard output, in the log and in the files.
#include "MD5Checker.h"

#include <cstdio>
#include <cstring>

#include "IntegrityFiles.h"
#include "MD5CodeTool.h"
#include "MD5Record.h"
#include "VerifiedCopy.h"
#include "io/File.h"
#include "io/TimeValue.h"
#include "io/time_util.h"
#include "log/SystemLogger.h"
#include "xml/XmlConfigureTool.h"

namespace
{
const char BANNER[] = "*********************************Trellisk 1.2*********************************";
const char USAGE[] = "exe type FilePath";
const char LOG_FILE[] = "/mnt/mtd/log/Varnhold.log";
constexpr unsigned LOG_SIZE_KB = 500;
constexpr int LOG_BACKUPS = 2;
// The module and source names of the log lines, and their line numbers.
const char MODULE[] = "MD5Checker";
constexpr int LINE_OPEN_FAILED = 91;
constexpr int LINE_UNREADABLE = 116;
constexpr int LINE_CHANGED = 127;
constexpr int LINE_NOT_RESTORED = 131;
constexpr int LINE_NOT_PROTECTED = 135;

const TimeValue STEP_PAUSE(0, 100000);
const TimeValue LIST_PAUSE(1, 0);

void log(const std::string& text, int line)
{
    SystemLogger::log(MODULE, text.c_str(), MODULE, line);
}

/// A line of ours that says why a file is not kept or not restored: on
/// standard error, so that the output holds the tool's own messages alone,
/// and logged.
void report(const std::string& text, int line)
{
    fprintf(stderr, "%s\n", text.c_str());
    log(text, line);
}

/// A restore that did not happen.
void reportNotRestored(const std::string& text)
{
    report(text, LINE_NOT_RESTORED);
}

/// The protected files that can be kept: recorded, backed up and restored.
/// A file whose name the record cannot hold, whose backup's name is too long
/// for the directory or whose copy commands would not fit, is left out
/// (said on standard error and logged), so that it keeps neither the record
/// file from being written nor the other files from being protected, and
/// never looks protected when it cannot be.
std::vector<std::string> keepableFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> kept;
    for (const std::string& path : paths) {
        if (!recordCanHold(path))
            report("  " + path + " cannot be held by the record, not protected ", LINE_NOT_PROTECTED);
        else if (!backupNameFits(path))
            report("  " + path + " backup name too long, not protected ", LINE_NOT_PROTECTED);
        else if (!copyCommandsFit(path))
            report("  " + path + " copy command too long, not protected ", LINE_NOT_PROTECTED);
        else
            kept.push_back(path);
    }
    return kept;
}

/// The protected configuration files that can be kept, in listing order.
/// @returns false when the directory cannot be read.
bool listKeptConfigFiles(std::vector<std::string>& paths)
{
    std::vector<std::string> listed;
    if (listProtectedConfigFiles(listed) == 0)
        return false;
    paths = keepableFiles(listed);
    return true;
}

/// Puts the backup of a changed or unreadable file back, when the record
/// names a protected file and its backup holds the recorded content.
void restoreFromBackup(const FileRecord& record, bool readable)
{
    const std::string& path = record.m_strPath;
    if (!isRestorablePath(path)) {
        reportNotRestored("  " + path + " is not a protected file, not restored ");
        return;
    }
    const std::string backup = backupPathOf(path);
    std::string backupDigest;
    if (MD5CodeTool().getFileMD5Code(backup, backupDigest) == 0 || backupDigest != record.m_strDigest) {
        reportNotRestored("  " + backup + " does not hold the recorded content, " + path + " not restored ");
        return;
    }
    std::string command;
    const int result = copyVerified(backup, path, record.m_strDigest, command);
    if (!command.empty()) {
        if (readable)
            log(command, LINE_CHANGED);
        else
            log("get MD5 error, " + command, LINE_UNREADABLE);
        puts(command.c_str());
    }
    if (result != COPY_DONE)
        reportNotRestored("  " + path + " restore failed, left as it was ");
}

/// @returns 1 when the file and its backup have the same digest, 0 when they
/// differ, -1 (after printing the error) when either cannot be read.
int compareWithBackup(const std::string& path, const std::string& backup)
{
    std::string fileDigest;
    std::string backupDigest;
    if (!digestOrReport(path, fileDigest) || !digestOrReport(backup, backupDigest))
        return -1;
    return fileDigest == backupDigest ? 1 : 0;
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& listed : names)
        if (listed == name)
            return true;
    return false;
}

/// Command 4's test of one file: appends it to differing when it has no
/// listed backup or differs from it. @returns false when a digest failed.
bool collectIfDiffering(const std::string& path, const std::vector<std::string>& backupNames, bool pause,
                        std::vector<std::string>& differing)
{
    const std::string backupName = baseNameOf(path) + BACKUP_SUFFIX;
    if (!contains(backupNames, backupName)) {
        differing.push_back(path);
        return true;
    }
    if (pause)
        sleepFor(STEP_PAUSE);
    const int same = compareWithBackup(path, configPath(backupName));
    if (same == 0)
        differing.push_back(path);
    return same >= 0;
}

struct Command
{
    const char* m_pName;
    void (*m_pRun)();
};

const Command COMMANDS[] = {
    {"creatAllMD5", creatAllMD5},
    {"checkAllMD5", checkAllMD5},
    {"checkConfigFileAndMD5", checkConfigFileAndMD5},
    {"checkConfigFileAndBakFile", checkConfigFileAndBakFile},
    {"bakAllTheFile", bakAllTheFile},
};

/// @returns the command a type argument selects: exactly one character "1" to "5"; null otherwise.
const Command* commandOf(const char* type)
{
    if (std::strlen(type) != 1 || type[0] < '1' || type[0] > '5')
        return nullptr;
    return &COMMANDS[type[0] - '1'];
}

/// Command 1 after its listing: writes a new record file of the given
/// configuration files and the database file. Commands 3 and 5 pass the
/// files they listed: listing them again would report each file that is
/// left out a second time.
void recordAll(std::vector<std::string> paths)
{
    XmlConfigureTool tool;
    if (tool.open(RECORD_FILE, ENCODING_UTF8, XmlConfigureTool::MODE_CREATE) == 0) {
        printf("open %s error! \n", RECORD_FILE);
        return;
    }
    paths.push_back(DATABASE_FILE);
    for (const std::string& path : paths) {
        std::string digest;
        if (!digestOrReport(path, digest))
            return; // the record file keeps its earlier content
        addFileRecord(tool, path, digest);
    }
    if (tool.close() == 0)
        printf("close %s error! \n", RECORD_FILE);
}
} // namespace

void creatAllMD5()
{
    std::vector<std::string> paths;
    if (!listKeptConfigFiles(paths)) {
        puts("getFileList error! ");
        return;
    }
    recordAll(paths);
}

void checkAllMD5()
{
    XmlConfigureTool tool;
    if (tool.open(RECORD_FILE, ENCODING_UTF8, XmlConfigureTool::MODE_READ) == 0) {
        printf("open %s error! \n", RECORD_FILE);
        log(std::string("CheckAllMD5 open ") + RECORD_FILE + " error,not restore.\n", LINE_OPEN_FAILED);
        return;
    }
    XmlConfigureNodeList nodes;
    tool.getAllConfigNodeList(nodes);
    for (const FileRecord& record : readFileRecords(nodes)) {
        std::string digest;
        const bool readable = MD5CodeTool().getFileMD5Code(record.m_strPath, digest) == 1;
        // Byte for byte: letter case counts.
        if (!readable || digest != record.m_strDigest)
            restoreFromBackup(record, readable);
    }
    tool.close();
}

void checkConfigFileAndMD5()
{
    std::vector<std::string> paths;
    if (!listKeptConfigFiles(paths)) {
        puts("getFileList error! ");
        return;
    }
    XmlConfigureTool tool;
    if (tool.open(RECORD_FILE, ENCODING_UTF8, XmlConfigureTool::MODE_READ) == 0) {
        printf("open %s error!\n", RECORD_FILE);
        recordAll(paths);
        return;
    }
    XmlConfigureNodeList nodes;
    if (tool.getAllConfigNodeList(nodes) == 0) {
        puts("getAllConfigNodeList error! ");
        return;
    }
    std::vector<std::string> queue;
    for (const std::string& path : paths)
        checkOneFileMD5(nodes, path, queue);
    if (File::exists(DATABASE_FILE) == 1)
        checkOneFileMD5(nodes, DATABASE_FILE, queue);
    if (!queue.empty())
        updateFileMD5(queue);
    tool.close();
}

void checkOneFileMD5(const XmlConfigureNodeList& nodes, const std::string& path, std::vector<std::string>& queue)
{
    sleepFor(STEP_PAUSE);
    std::string digest;
    if (!digestOrReport(path, digest))
        return;
    bool recorded = false;
    for (const FileRecord& record : readFileRecords(nodes)) {
        if (record.m_strPath != path)
            continue;
        recorded = true;
        if (record.m_strDigest != digest) {
            queue.push_back(path);
            printf("neet to updateFileMD5 = %s\n", path.c_str());
        }
    }
    if (!recorded) {
        queue.push_back(path);
        printf("not Exist ,neet to updateFileMD5 = %s\n", path.c_str());
    }
}

void checkConfigFileAndBakFile()
{
    std::vector<std::string> names;
    if (listConfigNames(names) == 0) {
        puts("getConfigFileNameList error! ");
        return;
    }
    sleepFor(LIST_PAUSE);
    std::vector<std::string> backupNames;
    std::vector<std::string> protectedPaths;
    for (const std::string& name : names) {
        if (isBackupName(name))
            backupNames.push_back(name);
        else if (isProtectedName(name))
            protectedPaths.push_back(configPath(name));
    }
    std::vector<std::string> differing;
    for (const std::string& path : keepableFiles(protectedPaths)) {
        sleepFor(STEP_PAUSE);
        if (!collectIfDiffering(path, backupNames, true, differing))
            return; // nothing is recorded
    }
    if (File::exists(DATABASE_FILE) == 1 && !collectIfDiffering(DATABASE_FILE, backupNames, false, differing))
        return;
    if (!differing.empty())
        updateFileMD5(differing);
}

void bakAllTheFile()
{
    std::vector<std::string> paths;
    if (!listKeptConfigFiles(paths)) {
        puts("getConfigFileNameList error! ");
        return;
    }
    sleepFor(LIST_PAUSE);
    std::vector<std::string> withDatabase = paths;
    withDatabase.push_back(DATABASE_FILE);
    updateFileMD5(withDatabase);
    recordAll(paths);
}

int main(int argc, char** argv)
{
    puts(BANNER);
    if (argc < 3 || argc > 4) {
        puts(USAGE);
        return -1;
    }
    SystemLogger::init(LOG_FILE, LOG_SIZE_KB, LOG_BACKUPS);
    const Command* command = commandOf(argv[1]);
    if (command == nullptr) {
        puts("the Num is error ");
        return -1;
    }
    puts(command->m_pName);
    command->m_pRun();
    return 0;
}
