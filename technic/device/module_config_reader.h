#ifndef MODULE_CONFIG_READER_H
#define MODULE_CONFIG_READER_H

#include <string>
#include <vector>

#include "device/ModuleRecord.h"

class XmlConfigureTool;

// The reader of the module configuration (moduleConfig.xml, laid out as
// device/ModuleConfigKeys.h shows): for one model node and one hardware code
// it collects one ModuleRecord per module item of the code node.
//
// The reader prints nothing and takes no lock (the file is read whole once);
// each failure is a 0 result, and records appended before it stay in the
// caller's vector, which is never emptied first.

/// How the reader gets the document: fills the tool with the file at path for
/// reading. @returns 1, or 0 when the file cannot be had, with the tool's
/// getFailureReason saying why. Every program reads through
/// openModuleConfigure; tests pass their own.
typedef int (*ModuleConfigureOpen)(XmlConfigureTool& tool, const std::string& path);

/// The configuration tool reads the file in MODE_READ with ENCODING_UTF8. In
/// Corvane the tool is its converting one (KwVariant::convertingXmlTool, linked
/// in place of the plain one), so a text in GB2312 is read as UTF-8 there.
/// @returns the tool's open result, 1 or 0.
int openModuleConfigure(XmlConfigureTool& tool, const std::string& path);

/// Opens the file with open, then readModuleRecords.
/// @returns 1 when every item of the code node gave a record; 0 when the file
/// cannot be opened or readModuleRecords fails.
int parseModuleConfigure(const std::string& path, const std::string& modelNode, const std::string& hardwareCode,
                         std::vector<ModuleRecord>& records, ModuleConfigureOpen open = openModuleConfigure);

/// As parseModuleConfigure above, and says why the file did not open:
/// openFailure becomes the tool's reason (XmlConfigureTool::getFailureReason)
/// when the open fails, and empty when it succeeds, whatever the records.
/// The reader still prints nothing: its callers name the file with it.
int parseModuleConfigure(const std::string& path, const std::string& modelNode, const std::string& hardwareCode,
                         std::vector<ModuleRecord>& records, std::string& openFailure,
                         ModuleConfigureOpen open = openModuleConfigure);

/// Appends the records of the first child of the model node, in document
/// order, whose name contains the hardware code (CodeMatch::NAME_CONTAINS_CODE);
/// one per item, in item order.
/// @returns 1 when every item gave a record; 0 when the model node, a code
/// node or its items are missing, when the hardware code is empty (an empty
/// code is no code at all, not one that every name contains), or at the first
/// item whose "moduleName" or "detail", module node, "moduleId" or
/// "parameters" is missing.
int readModuleRecords(const XmlConfigureTool& tool, const std::string& modelNode, const std::string& hardwareCode,
                      std::vector<ModuleRecord>& records);

#endif
