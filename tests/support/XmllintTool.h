#ifndef XMLLINT_TOOL_H
#define XMLLINT_TOOL_H

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "ScopedTempDir.h"
#include "TestFiles.h"

// The system's xmllint(1), a strict XML reader (it refuses what XML does not
// allow and decodes a file by the charset its declaration names): the
// reference that tests check what the XML layer holds and writes against.

/// What xmllint(1) read: whether it read the file, and the string it found.
struct XmllintRun
{
    bool ok;
    std::string out;
};

/// The string value of an XPath expression in the XML file at path, in
/// UTF-8, as xmllint --xpath 'string(XPATH)' reads it.
inline XmllintRun readWithXmllint(const std::string& path, const std::string& xpath)
{
    ScopedTempDir folder;
    const std::string outPath = folder.file("out");
    const std::string command = "xmllint --xpath 'string(" + xpath + ")' '" + path + "' > " + outPath + " 2>/dev/null";
    const int status = system(command.c_str());
    std::string out = readBytes(outPath);
    // xmllint ends what it prints with a line feed of its own.
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, out};
}

#endif
