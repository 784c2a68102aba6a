#ifndef MD5_CHECKER_H
#define MD5_CHECKER_H

#include <string>
#include <vector>

#include "xml/XmlConfigureNode.h"

// Trellisk's commands over the protected files (the configuration
// directory's files and the database file), their digest record file and
// their backups:
//   1 creatAllMD5                rebuild the record file from the protected set
//   2 checkAllMD5                check every record; restore a changed or
//                                unreadable file from a backup that holds the
//                                recorded content
//   3 checkConfigFileAndMD5      re-record and back up changed or new files
//   4 checkConfigFileAndBakFile  re-record and back up files that differ from
//                                their backups or have none
//   5 bakAllTheFile              back up and re-record every file, then rebuild
// Commands 1, 3, 4 and 5 leave out a protected file that cannot be kept (its
// name cannot be held by the record, or its copy commands would not fit),
// said on standard error and logged. The commands report only by printing
// (their messages on standard output; why a file is left out or not
// restored on standard error), by the log (restores and files left out,
// module "MD5Checker") and by the files they write; they have no result.
// Single-threaded; nothing is locked between processes.

void creatAllMD5();
void checkAllMD5();
void checkConfigFileAndMD5();
void checkConfigFileAndBakFile();
void bakAllTheFile();
/// Compares one file with the records (command 3): a file whose recorded
/// digest differs, or that has no record, is appended to queue.
void checkOneFileMD5(const XmlConfigureNodeList& nodes, const std::string& path, std::vector<std::string>& queue);

#endif
