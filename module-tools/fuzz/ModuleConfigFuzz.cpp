// Fuzz target of the module configuration (moduleConfig.xml) as Siltane
// meets it: the reader's records for a model node and a hardware code, and
// the updater's edit of the details, applied twice.
//
// Input: the file's bytes.
//
// Findings: a crash; an empty hardware code that gives records or changes a
// detail; an edit that changes a detail a second time (the parameters are
// appended once); a GPIO level that is not the first byte's digit.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InfraredUpdater.h"
#include "device/ModuleRecord.h"
#include "device/module_config_reader.h"
#include "gpio_state.h"
#include "text/encoding_convert.h"
#include "xml/XmlConfigureTool.h"

namespace
{
const char* const MODELS[] = {"QAR540", "IPC3200"};
const char* const CODES[] = {"100001", "1", ""};

void checkReader(const XmlConfigureTool& tool, const char* model, const char* code)
{
    std::vector<ModuleRecord> records(1);
    const int result = readModuleRecords(tool, model, code, records);
    if (*code == '\0')
        KW_FUZZ_CHECK(result == 0 && records.size() == 1);
}

void checkEdit(const std::string& text, const char* model, const char* code)
{
    XmlConfigureTool tool;
    // A document that the XML layer cannot label as it was read (bytes that
    // are not UTF-8 under a UTF-8 label) is not written, edited or not.
    std::string printed;
    if (tool.loadText(text, ENCODING_UTF8) == 0 || tool.getXmlText(printed) == 0)
        return;
    const int changed = InfraredUpdater::appendToDetails(tool, model, code, InfraredUpdater::NEW_INFRARED_DETAIL);
    if (*code == '\0')
        KW_FUZZ_CHECK(changed == -1);
    if (changed <= 0)
        return;
    std::string written;
    KW_FUZZ_CHECK(tool.getXmlText(written) == 1);
    // A text that does not read back as printed (malformed UTF-8 that takes
    // the markup after it) is never written: close refuses it, and the XML
    // layer's own target (fuzz_xml_config) checks that.
    XmlConfigureTool again;
    std::string reprinted;
    if (again.loadText(written, ENCODING_UTF8) == 0 || again.getXmlText(reprinted) == 0 || reprinted != written)
        return;
    KW_FUZZ_CHECK(InfraredUpdater::appendToDetails(again, model, code, InfraredUpdater::NEW_INFRARED_DETAIL) == 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceStandardOutput();
    const std::string text = fuzzBytes(data, size);
    XmlConfigureTool tool;
    if (tool.loadText(text, ENCODING_UTF8) == 1) {
        for (const char* model : MODELS)
            for (const char* code : CODES)
                checkReader(tool, model, code);
    }
    for (const char* model : MODELS)
        for (const char* code : CODES)
            checkEdit(text, model, code);
    // The GPIO state file's content.
    const int level = gpioLevelOf(text);
    KW_FUZZ_CHECK(level >= 0 && level <= 9);
    KW_FUZZ_CHECK(level == 0 || text[0] == '0' + level);
    return 0;
}
