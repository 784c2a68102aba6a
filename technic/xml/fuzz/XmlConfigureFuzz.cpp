// Fuzz target of the XML configuration layer: a configuration file as a
// program meets it, opened for update (parse with detection, then with the
// code's encoding), looked through, optionally edited, printed, written back
// at close and opened again.
//
// Input: the file's bytes; when the input holds a NUL byte, the bytes after
// the first one are instead a value that an edit stores in a new node (the
// way a program stores a text it took from elsewhere), and the bytes before
// it are the file.
//
// Findings: a crash; an open or close that fails without saying why; a
// close that reports failure but changed the file; a close that wrote a
// document that could not be printed; a written file
// that does not open again, or that opens as another document than the one
// written (its print is not the written file byte for byte); a written file
// labelled utf-8 whose bytes are not UTF-8; under ENCODING_UTF8, a written
// file labelled with another charset that iconv does not read whole in that
// charset, when it read the file whole; a text whose bytes are not UTF-8 that the two codes do
// not open alike, as the same bytes (both read it byte for byte, references
// in the charset of its label: MemXmlConfigureTool::readingOf).
//
// The same file also goes through the document's own save by path, as
// Drovask's tool saves it (loaded with detection, the value set on the
// root): a save that fails must leave the file as it was, and a saved file
// must load again and save as the same bytes.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TestFiles.h"
#include "core/SafePointer.h"
#include "text/IconvHandle.h"
#include "text/utf8_check.h"
#include "xml/KwXmlDocument.h"
#include "xml/XmlConfigureNode.h"
#include "xml/XmlConfigureTool.h"

namespace
{
// Every program opens with ENCODING_UTF8; other codes hold legacy bytes.
constexpr uint32_t CODES[] = {ENCODING_UTF8, ENCODING_GB2312};

/// Looks the document through as the programs do: the root's nodes, each
/// found again by name, their child nodes, and their items' properties.
void lookThrough(const XmlConfigureTool& tool)
{
    XmlConfigureNodeList nodes;
    tool.getAllConfigNodeList(nodes);
    for (const SafePointer<XmlConfigureNode>& node : nodes) {
        std::string name;
        if (node->getNodeName(name) == 1) {
            SafePointer<XmlConfigureNode> found;
            KW_FUZZ_CHECK(tool.getConfigNode(name, found) == 0 || found->getNodeName(name) == 1);
        }
        XmlConfigureNodeList children;
        node->getAllConfigNodeList(children);
        XmlConfigureItemList items;
        node->getItemList(items);
        for (const SafePointer<XmlConfigureItem>& item : items) {
            int number = 0;
            bool truth = false;
            double real = 0;
            uint64_t wide = 0;
            std::string text;
            item->getProperty("name", text);
            item->getProperty("value", number);
            item->getProperty("value", truth);
            item->getProperty("value", real);
            item->getProperty("value", wide);
        }
    }
}

/// Adds a node "fuzz" whose "value" is the given bytes.
void storeValue(XmlConfigureTool& tool, const std::string& value, uint32_t code)
{
    SafePointer<XmlConfigureNode> node(new XmlConfigureNode("fuzz", code));
    node->setProperty("value", value);
    tool.addNode(node);
}


/// The encoding a printed text's declaration, which printing puts first, names; "" for none.
std::string labelOf(const std::string& printed)
{
    const std::string firstLine = printed.substr(0, printed.find('\n'));
    const std::string key = " encoding=\"";
    const size_t start = firstLine.compare(0, 5, "<?xml") == 0 ? firstLine.find(key) : std::string::npos;
    if (start == std::string::npos)
        return "";
    const size_t end = firstLine.find('"', start + key.size());
    return firstLine.substr(start + key.size(), end - start - key.size());
}

/// Whether iconv reads the whole text in the charset; false when it does not know the charset.
bool convertsWhole(const std::string& text, const std::string& charset)
{
    IconvHandle toUtf8("UTF-8", charset.c_str(), IconvHandle::SILENT_OPEN_FAILURE);
    std::string converted;
    return toUtf8.isOpen() && toUtf8.convert(text, converted) == 1;
}

/// @returns the print of the file opened read-only; a finding when it does not open.
std::string reopenedPrint(const std::string& path, uint32_t code)
{
    XmlConfigureTool again;
    if (again.open(path, code, XmlConfigureTool::MODE_READ) != 1) {
        printEscaped("written", readBytes(path));
        fuzzFinding("the written file does not open again", __FILE__, __LINE__);
    }
    std::string printed;
    KW_FUZZ_CHECK(again.getXmlText(printed) == 1);
    return printed;
}

void roundTrip(const std::string& file, const std::string* value, uint32_t code)
{
    const std::string path = fuzzScratch().file("config.xml");
    writeBytes(path, file);
    XmlConfigureTool tool;
    if (tool.open(path, code, XmlConfigureTool::MODE_UPDATE) != 1) {
        KW_FUZZ_CHECK(!tool.getFailureReason().empty());
        return;
    }
    lookThrough(tool);
    if (value != nullptr)
        storeValue(tool, *value, code);

    std::string printed;
    const bool printable = tool.getXmlText(printed) == 1;
    if (tool.close() != 1) {
        KW_FUZZ_CHECK(!tool.getFailureReason().empty());
        KW_FUZZ_CHECK(readBytes(path) == file);
        return;
    }
    // A document whose bytes no label describes is never written.
    KW_FUZZ_CHECK(printable);
    const std::string written = readBytes(path);
    KW_FUZZ_CHECK_EQUAL(printed, written);
    KW_FUZZ_CHECK_EQUAL(written, reopenedPrint(path, code));
    const std::string label = labelOf(written);
    KW_FUZZ_CHECK(label != "utf-8" || isWellFormedUtf8(written));
    // What the written label names is what the file is in, as it was. (The
    // legacy code writes what it is given under the file's label.)
    KW_FUZZ_CHECK(code != ENCODING_UTF8 || label.empty() || !convertsWhole(file, label) ||
                  convertsWhole(written, label));
}

/// A text in another charset (GB2312, ISO-8859-1) has one reading under
/// ENCODING_UTF8 and under the legacy code.
void checkLegacyBytesHeldAlike(const std::string& file)
{
    if (isWellFormedUtf8(file))
        return;
    XmlConfigureTool utf8Code;
    XmlConfigureTool legacyCode;
    const int opened = utf8Code.loadText(file, ENCODING_UTF8);
    KW_FUZZ_CHECK(opened == legacyCode.loadText(file, ENCODING_GB2312));
    std::string utf8Print;
    std::string legacyPrint;
    if (opened == 1 && utf8Code.getXmlText(utf8Print) == 1) {
        KW_FUZZ_CHECK(legacyCode.getXmlText(legacyPrint) == 1);
        KW_FUZZ_CHECK_EQUAL(utf8Print, legacyPrint);
    }
}

void documentRoundTrip(const std::string& file, const std::string* value)
{
    const std::string path = fuzzScratch().file("document.xml");
    writeBytes(path, file);
    KwXmlDocument document;
    if (!document.LoadFile(path, TIXML_ENCODING_UNKNOWN))
        return;
    if (value != nullptr && document.RootElement() != nullptr)
        document.RootElement()->SetAttribute("fuzz", value->c_str());
    if (!document.SaveFile(path)) {
        KW_FUZZ_CHECK(readBytes(path) == file);
        return;
    }
    const std::string written = readBytes(path);
    KwXmlDocument again;
    if (!again.LoadFile(path, TIXML_ENCODING_UNKNOWN)) {
        printEscaped("written", written);
        fuzzFinding("the saved document does not load again", __FILE__, __LINE__);
    }
    const std::string copy = fuzzScratch().file("copy.xml");
    KW_FUZZ_CHECK(again.SaveFile(copy));
    KW_FUZZ_CHECK_EQUAL(written, readBytes(copy));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KW_FUZZ_CHECK(!fuzzScratch().path().empty());
    const std::string input = fuzzBytes(data, size);
    const size_t split = input.find('\0');
    const std::string file = input.substr(0, split);
    const std::string value = split == std::string::npos ? std::string() : input.substr(split + 1);
    for (const uint32_t code : CODES)
        roundTrip(file, split == std::string::npos ? nullptr : &value, code);
    documentRoundTrip(file, split == std::string::npos ? nullptr : &value);
    checkLegacyBytesHeldAlike(file);
    return 0;
}
