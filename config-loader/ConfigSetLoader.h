#ifndef CONFIG_SET_LOADER_H
#define CONFIG_SET_LOADER_H

#include <string>
#include <utility>
#include <vector>

// Drovask's work: the configuration set of the camera's hardware model and
// hardware code, as the relation file configRelation.xml of the set's
// directory lists it, copied file by file with the shell's cp.
//
// srcDirPath is a plain text prefix: the relation file is srcDirPath
// followed directly by "configRelation.xml", each source srcDirPath followed
// directly by the item's srcPath; destinations are used as written.
// Single-threaded; the loader's messages go to standard output, and the
// lines that only say why (a relation file that did not open, a failed
// copy) to standard error, so that the output holds the messages alone.

/// The (source path, destination path) pairs, in the order they are copied.
typedef std::vector<std::pair<std::string, std::string>> CopyList;

/// The relation file's name within a configuration set.
constexpr const char RELATION_FILE[] = "configRelation.xml";

/// Appends to copyList the items of the model's "Common" node, then those
/// of the first named child of the model node whose name holds the hardware
/// code. Items without "srcPath" or "dstPath" are reported and skipped.
/// @returns 0; -1 when the relation file cannot be opened (named with the
/// tool's reason on standard error, "<path> did not open: <why>"); -2 when the
/// model node, its "Common" node or the code's node is missing (an empty
/// code is never found); -3 when "Common" or the code's node has no items;
/// -4 when the model node has no named child.
int buildCopyList(const std::string& hardwareModel, const std::string& hardwareCode, const std::string& srcDirPath,
                  CopyList& copyList);

/// @returns the shell command line that copies src to dst: "cp src dst",
/// each path quoted as one shell word where it needs quoting (copyCommand).
std::string copyCommandLine(const std::string& src, const std::string& dst);

/// Runs the copies in list order through the shell, each printed before it
/// runs and each failure reported by a line of its own on standard error.
/// @returns the number of copies that failed (0 when all succeeded).
int copyFiles(const CopyList& copyList);

#endif
