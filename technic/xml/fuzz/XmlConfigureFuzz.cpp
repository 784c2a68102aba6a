// Fuzz target of the XML configuration layer: a configuration file as a
// program meets it, opened for update (parse with detection, then with the
// code's encoding), looked through, optionally edited, printed, written back
// at close and opened again.
//
// Input: the file's bytes; when the input holds a NUL byte, the bytes after
// the first one are instead a value that an edit stores in a new node (the
// way a program stores a text it took from elsewhere), and the bytes before
// it are the file. The edit appends the node <Configure name="fuzz"
// value="..."/> as the root's last child.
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
// Under ENCODING_UTF8 (the code every program passes) the layer is also held
// against libxml2, a strict XML reader that is no part of it
// (StrictXmlReader.h), wherever libxml2 reads the file whole (no error, no
// DOCTYPE). Findings there: the document as opened, printed before any edit,
// that libxml2 does not read whole, or whose elements, attributes and texts
// libxml2 reads as other than it reads the file's (so a value held other
// than the file says it, decoded by the label it would be written under);
// after a successful close, a written file that libxml2 does not read whole,
// or reads as other than the file's elements plus the edit's node, whose
// value must read as the stored bytes decoded by iconv in the charset of the
// written file's label (UTF-8 without one), and a stored value that charset
// does not read whole. The written file is held against that expectation and
// not against libxml2's reading of the print made after the edit: the
// written file is that print byte for byte (checked above), so the two
// readings would agree whatever the layer made of the value. The comparison
// allows what the layer is known to do without fault: white space condensed
// in element texts and blank texts dropped, and a raw TAB, LF or CR in a
// value (which XML reads as a space) kept raw.
//
// The same file also goes through the document's own save by path, as
// Drovask's tool saves it (loaded with detection, the value set on the
// root as its attribute "fuzz"): a save that fails must leave the file as it
// was, and a saved file must load again and save as the same bytes. Where
// libxml2 reads the file whole, the document as loaded, when it can be
// printed as read, printed as its save prints it, and the saved file must
// both read whole and as the file does, the saved file with the root's
// attribute "fuzz" (replaced where the root had one, else added last) reading
// as the value decoded as above.

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "StrictXmlReader.h"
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

/// The stored bytes in UTF-8 as a file labelled label reads them (UTF-8
/// without label); a finding when that charset does not read them whole,
/// for then the file (what) holds bytes that its label does not describe.
std::string readInLabelCharset(const std::string& bytes, const std::string& label, const char* what)
{
    const std::string charset = label.empty() ? "UTF-8" : label;
    IconvHandle toUtf8("UTF-8", charset.c_str(), IconvHandle::SILENT_OPEN_FAILURE);
    std::string converted;
    if (!toUtf8.isOpen() || toUtf8.convert(bytes, converted) != 1) {
        printEscaped("stored value", bytes);
        fprintf(stderr, "%s, label \"%s\": a stored value that its charset does not read whole\n", what,
                label.c_str());
        fuzzFinding(what, __FILE__, __LINE__);
    }
    return converted;
}

/// A finding unless libxml2 reads the text whole and as the expected
/// reading, as far as strictXmlDifference tells them apart.
void checkLibxml2Reads(const StrictXmlReading& expected, const std::string& text, const char* what, int line)
{
    const std::string difference = strictXmlDifference(expected, readStrictXml(text));
    if (difference.empty())
        return;
    printEscaped(what, text);
    fprintf(stderr, "libxml2's reading differs: %s\n", difference.c_str());
    fuzzFinding(what, __FILE__, line);
}

/// What libxml2 must read of the file after the edit's node was added.
StrictXmlReading withEditNode(StrictXmlReading reading, const std::string* value, const std::string& label)
{
    if (value != nullptr) {
        StrictXmlElement node;
        node.depth = 1;
        node.tag = "Configure";
        node.attributes = {{"name", "fuzz"}, {"value", readInLabelCharset(*value, label, "the written file")}};
        // The root's last child comes after every element of the document.
        reading.elements.push_back(node);
    }
    return reading;
}

/// What libxml2 must read of the document after the root's "fuzz" was set.
StrictXmlReading withRootAttribute(StrictXmlReading reading, const std::string* value, const std::string& label)
{
    if (value == nullptr || reading.elements.empty())
        return reading;
    // The library's SetAttribute takes a C string: the value up to its first NUL.
    const std::string decoded = readInLabelCharset(value->c_str(), label, "the saved document");
    for (StrictXmlAttribute& attribute : reading.elements.front().attributes) {
        if (attribute.name == "fuzz") {
            attribute.value = decoded;
            return reading;
        }
    }
    reading.elements.front().attributes.push_back({"fuzz", decoded});
    return reading;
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
    // libxml2's reading, the reference for the code every program passes.
    const StrictXmlReading original = code == ENCODING_UTF8 ? readStrictXml(file) : StrictXmlReading();
    XmlConfigureTool tool;
    if (tool.open(path, code, XmlConfigureTool::MODE_UPDATE) != 1) {
        KW_FUZZ_CHECK(!tool.getFailureReason().empty());
        return;
    }
    lookThrough(tool);
    std::string held;
    if (original.whole && tool.getXmlText(held) == 1)
        checkLibxml2Reads(original, held, "the print of the file as opened", __LINE__);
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
    if (original.whole)
        checkLibxml2Reads(withEditNode(original, value, label), written, "the written file", __LINE__);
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

/// The document as its save prints it (the stream save), or "" when it does not print.
std::string savedText(const KwXmlDocument& document)
{
    const std::string path = fuzzScratch().file("document-print.xml");
    FILE* stream = fopen(path.c_str(), "wb");
    KW_FUZZ_CHECK(stream != nullptr);
    const bool printed = document.SaveFile(stream) == 1;
    KW_FUZZ_CHECK(fclose(stream) == 0);
    return printed ? readBytes(path) : std::string();
}

void documentRoundTrip(const std::string& file, const std::string* value)
{
    const std::string path = fuzzScratch().file("document.xml");
    writeBytes(path, file);
    const StrictXmlReading original = readStrictXml(file);
    KwXmlDocument document;
    if (!document.LoadFile(path, TIXML_ENCODING_UNKNOWN))
        return;
    // A document that cannot be printed as read is never saved.
    if (original.whole && document.CanBePrintedAsRead()) {
        const std::string held = savedText(document);
        if (!held.empty())
            checkLibxml2Reads(original, held, "the document as loaded, printed as saved", __LINE__);
    }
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
    if (original.whole)
        checkLibxml2Reads(withRootAttribute(original, value, labelOf(written)), written, "the saved document",
                          __LINE__);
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
