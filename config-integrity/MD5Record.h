#ifndef MD5_RECORD_H
#define MD5_RECORD_H

#include <string>
#include <vector>

#include "xml/XmlConfigureNode.h"

class XmlConfigureTool;

// The digest record file and the backups: reading the records, backing a
// file up, and bringing the records of a list of files up to date. A record
// is a child node "MD5Info" of the record file's root with the attributes
// path and MD5 (32 upper-case hexadecimal digits), in that order.
//
// Single-threaded; nothing is locked between processes. Outcomes are printed
// on standard output; why a backup was not made goes to standard error.

// One record as read: a missing attribute reads as an empty text.
struct FileRecord
{
    std::string m_strPath;
    std::string m_strDigest;
};

/// @returns the path and digest of every node, in document order.
std::vector<FileRecord> readFileRecords(const XmlConfigureNodeList& nodes);

/// @returns true and the file's digest; false, after printing
/// "  <path> getFileMD5Code error! ", when it cannot be read whole.
bool digestOrReport(const std::string& path, std::string& digest);
/// Appends a new record node for the file to the document.
void addFileRecord(XmlConfigureTool& tool, const std::string& path, const std::string& digest);
/// @returns true when the record file can hold the path: a record of it is
/// printed and read back with the same path. The record file is UTF-8, so a
/// name in another charset cannot be held (a record file holding it would
/// not be written at all).
bool recordCanHold(const std::string& path);

/// Makes the file's backup hold content of the given digest (see
/// VerifiedCopy) and prints the copy command; why it was not made goes to
/// standard error.
/// @returns 1 when the backup now holds that content; 0 when it was left as it was.
int backupFile(const std::string& path, const std::string& digest);

/// Records the current digest of every listed file, backing each up first:
/// a file whose backup fails keeps its old record (and backup). A file that
/// cannot be read stops the update without writing the record file. The
/// record file is replaced whole or not at all; it is never created here.
void updateFileMD5(const std::vector<std::string>& paths);

#endif
