// Fuzz target of Corvane's converting load: a module configuration file as
// Corvane meets it, opened for update through its converting configuration
// tool with ENCODING_UTF8, read through as the module reader and the edits do,
// written back at close and opened again.
//
// Findings: a crash; an open that takes a text which is not UTF-8 by its
// label or bytes although it does not convert whole from the charset it is
// in (a cut text); a document that does not print but is written at close; a
// written file of well-formed UTF-8 that Corvane cannot open again, or that
// prints as another document.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TestFiles.h"
#include "module_config_edit.h"
#include "module_probe.h"
#include "text/encoding_convert.h"
#include "xml/XmlConfigureTool.h"
#include "xml/xml_text_charset.h"

namespace
{
std::string writeScratch(const std::string& bytes)
{
    const std::string path = fuzzScratch().file("moduleConfig.xml");
    writeBytes(path, bytes);
    return path;
}

/// Whether the text must be converted as Corvane opens it; charset receives the charset it is in.
bool isConverted(const std::string& text, std::string& charset)
{
    std::string reason;
    return detectXmlTextCharset(text, charset, reason) == 1 && charset != getCharsetName(ENCODING_UTF8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes = fuzzBytes(data, size);
    const std::string path = writeScratch(bytes);
    // The reader and both edits, as Corvane runs them; their results are free.
    readSensorType(path, PRODUCT_MODEL, "H1A2B3");
    markNewSensorIn(path, "H1A2B3");
    configureOldSensorIn(writeScratch(bytes));

    writeScratch(bytes);
    XmlConfigureTool tool;
    if (tool.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_UPDATE) == 0)
        return 0;
    std::string charset;
    if (isConverted(bytes, charset)) {
        std::string converted;
        KW_FUZZ_CHECK(convertFromCharset(bytes, converted, charset, ENCODING_UTF8) == 1);
    }
    std::string printed;
    if (tool.getXmlText(printed) == 0) {
        // A document whose bytes its label does not describe (a declaration
        // the layer cannot read, other bytes under "utf-8") is never written.
        KW_FUZZ_CHECK(tool.close() == 0);
        KW_FUZZ_CHECK(readBytes(path) == bytes);
        return 0;
    }
    // Malformed UTF-8 that a text declared UTF-8 brought in is the XML
    // layer's to refuse at close; what Corvane converted is well-formed.
    if (checkUtf8(printed) == UTF8_MALFORMED || tool.close() == 0)
        return 0;
    XmlConfigureTool again;
    KW_FUZZ_CHECK(again.open(path, ENCODING_UTF8, XmlConfigureTool::MODE_READ) == 1);
    std::string printedAgain;
    KW_FUZZ_CHECK(again.getXmlText(printedAgain) == 1);
    KW_FUZZ_CHECK_EQUAL(printed, printedAgain);
    return 0;
}
