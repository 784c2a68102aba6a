#ifndef HARDWARE_CODE_NODE_H
#define HARDWARE_CODE_NODE_H

#include <string>

#include "xml/XmlConfigureNode.h"

// The code nodes of the configuration files that list what each camera
// hardware has (the module configuration, Drovask's configRelation.xml):
// under a node per hardware model, one node per group of hardware codes,
// whose name holds the codes. Which names name a code is the caller's rule.
// A plain function without state; nothing is printed.

/// How a code node's name names a hardware code. The rules differ only for a
/// code that holds a ",": "1,1" is contained in the name "101,102", but in
/// neither of its codes.
enum class CodeMatch
{
    /// The name contains the code anywhere (the module configuration's
    /// reader, Siltane's edit, Drovask).
    NAME_CONTAINS_CODE,
    /// The name is a list of codes separated by ","; one of them contains
    /// the code (Corvane's edit).
    LISTED_CODE_CONTAINS_CODE,
};

/// Appends the named children of the model node whose names name the
/// hardware code by the rule, in document order. An empty code is no code
/// at all, not one that every name contains: it names no node.
/// @returns 1 when the model node has a named child, whether or not any
/// name names the code; 0 when it has none.
int findCodeNodes(const SafePointer<XmlConfigureNode>& model, const std::string& hardwareCode, CodeMatch match,
                  XmlConfigureNodeList& codeNodes);

#endif
