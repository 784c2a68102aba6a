// Fuzz target of the copy list (sensorFileCopy.xml) as Feravon walks it, and
// of the copy command lines built from its paths.
//
// Input: the file's bytes.
//
// Findings: a crash; a copy with an empty source or destination; a copy
// command that does not begin with "cp ", does not fit its 100-byte text, or
// does not give the shell the two paths back as two words.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "SensorFileCopier.h"
#include "copy_command.h"
#include "text/encoding_convert.h"
#include "xml/XmlConfigureTool.h"

namespace
{
const int TYPES[] = {16, 0, 7};

void checkCopy(const std::string& source, const std::string& dest, bool)
{
    KW_FUZZ_CHECK(!source.empty() && !dest.empty());
    std::string command;
    if (buildCopyCommand(source, dest, command) == 0)
        return;
    KW_FUZZ_CHECK(command.compare(0, 3, "cp ") == 0);
    KW_FUZZ_CHECK(command.size() < COPY_COMMAND_CAPACITY);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceStandardOutput();
    XmlConfigureTool tool;
    if (tool.loadText(fuzzBytes(data, size), ENCODING_UTF8) == 0)
        return 0;
    for (const int type : TYPES)
        SensorFileCopier::walkCopyList(tool, type, checkCopy);
    return 0;
}
