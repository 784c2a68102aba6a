#ifndef MODULE_PARAM_H
#define MODULE_PARAM_H

#include <map>
#include <string>

// The parameter texts of the module configuration: a sequence of groups
// "(" key "=" value ")", such as "(isInfrared=2)(RS485=38400,8,0,0)", with
// anything between groups ignored. Plain functions without state; any thread
// may call them on different maps. Nothing prints or throws.

/// Inserts the key and value of each group into params, which is not emptied
/// first; a key already in the map keeps its value (the first occurrence
/// wins). A group is split as parseKeyValueLine splits a line: key and value
/// trimmed of spaces, and a group that begins with "#" or holds no "=" gives
/// nothing. An unclosed "(" ends the parse, the groups before it inserted.
/// @returns 1 when the parse reached the end of the text; 0 when it ended at
/// an unclosed "(" (a text that leaves a group open, such as "(a=1)(b").
int parseModuleParam(std::map<std::string, std::string>& params, const std::string& text);

/// @returns the groups of the text as parseModuleParam inserts them into an empty map.
std::map<std::string, std::string> moduleParamsOf(const std::string& text);

/// @returns 1 and the key's value in out; 0 (out untouched) when the key is not in the map.
int getModuleParam(const std::map<std::string, std::string>& params, const std::string& key, std::string& out);

/// Whether a group of the text has the key (moduleParamsOf).
bool hasModuleParam(const std::string& text, const std::string& key);

/// Whether every key of the groups in text is read from detail with text
/// appended: false when detail leaves a group open, which would take the
/// appended groups into it (they would go unread and be appended again).
bool keepsItsKeys(const std::string& detail, const std::string& text);

#endif
