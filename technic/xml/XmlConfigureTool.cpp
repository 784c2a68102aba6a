#include "xml/XmlConfigureTool.h"

#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "xml/XmlFile.h"
#include "xml/xml_text_charset.h"

namespace
{
// Corvane's converting copy of the tool names its source in lower case.
constexpr const char* SOURCE = KwVariant::convertingXmlTool ? "xmlconfiguretool" : "XmlConfigureTool";

std::unique_ptr<MemXmlConfigureTool> newHolder()
{
    return std::unique_ptr<MemXmlConfigureTool>(new (SOURCE, 12) MemXmlConfigureTool);
}

/// The text that the document is parsed from: in Corvane's converting tool
/// the file's text converted to the code's charset. @returns 1, or 0 with
/// the reason when it cannot be had.
int textToHold(const std::string& text, uint32_t code, std::string& held, std::string& reason)
{
    if constexpr (KwVariant::convertingXmlTool)
        return xmlTextForLoad(text, code, held, reason);
    held = text;
    return 1;
}

/// The text that is written for the printed document: in Corvane's
/// converting tool UTF-8 whatever the code. @returns 1, or 0 when it cannot be had.
int textToWrite(const std::string& printed, uint32_t code, std::string& written)
{
    if constexpr (KwVariant::convertingXmlTool)
        return xmlTextForSave(printed, code, written);
    written = printed;
    return 1;
}
} // namespace

XmlConfigureTool::XmlConfigureTool() : m_pDocument(newHolder()) {}

XmlConfigureTool::~XmlConfigureTool() = default;

int XmlConfigureTool::newDocumentText(std::string& text) const
{
    // Made apart from the tool's own document, whose content would
    // otherwise come before the new declaration and root.
    MemXmlConfigureTool fresh;
    return fresh.create(m_strRootName) != 0 && fresh.getXmlText(text) != 0 ? 1 : 0;
}

std::unique_ptr<MemXmlConfigureTool> XmlConfigureTool::readText(const std::string& text, uint32_t code,
                                                                 std::string& failure)
{
    std::string held;
    if (textToHold(text, code, held, failure) == 0)
        return nullptr;
    std::unique_ptr<MemXmlConfigureTool> fresh = newHolder();
    // First to learn the declared encoding, then to hold the text as the code asks.
    if (fresh->parse(held, code) == 0 || fresh->load(held, code) == 0) {
        failure = fresh->getFailureReason();
        return nullptr;
    }
    return fresh;
}

int XmlConfigureTool::fail(const std::string& reason)
{
    m_strFailure = reason;
    return 0;
}

int XmlConfigureTool::adoptText(const std::string& text, uint32_t code)
{
    std::string failure;
    std::unique_ptr<MemXmlConfigureTool> fresh = readText(text, code, failure);
    if (!fresh)
        return fail(failure);
    m_pDocument = std::move(fresh);
    m_nEncoding = code;
    m_strFailure.clear();
    return 1;
}

int XmlConfigureTool::readsBackAsPrinted(const std::string& text) const
{
    // The print spells every held byte and node in a form of its own (values
    // escaped, markup around each node), so the same print again means that
    // the re-read holds what this document holds, whichever reading either
    // took.
    std::string failure;
    const std::unique_ptr<MemXmlConfigureTool> again = readText(text, m_nEncoding, failure);
    std::string printedAgain;
    return again && again->getXmlText(printedAgain) != 0 && printedAgain == text ? 1 : 0;
}

int XmlConfigureTool::open(const std::string& path, uint32_t code, int mode)
{
    std::string text;
    if (mode == MODE_CREATE) {
        if (newDocumentText(text) == 0)
            return fail("a new document could not be made");
    } else if (XmlFile::readFile(path, text) == 0) {
        return fail("it is missing, empty or cannot be read");
    }
    if (adoptText(text, code) == 0)
        return 0;
    m_nOpen = 1;
    m_nMode = mode;
    m_strPath = path;
    return 1;
}

int XmlConfigureTool::close()
{
    if (m_nOpen != 0 && (m_nMode == MODE_UPDATE || m_nMode == MODE_CREATE)) {
        // A text that the tool would not open again as this very document
        // (a byte that takes a quote into a value, a declaration printed
        // without its entities) never replaces the file.
        std::string text;
        std::string written;
        if (m_pDocument->getXmlText(text) == 0)
            return fail(m_pDocument->getFailureReason());
        if (readsBackAsPrinted(text) == 0)
            return fail("its print would not open again as the same document");
        if (textToWrite(text, m_nEncoding, written) == 0)
            return fail("its print does not convert to UTF-8");
        if (XmlFile::writeFile(m_strPath, written) == 0)
            return fail("it could not be written");
    }
    m_nOpen = 0;
    m_strFailure.clear();
    return 1;
}

int XmlConfigureTool::create(uint32_t code)
{
    std::string text;
    return newDocumentText(text) != 0 ? adoptText(text, code) : fail("a new document could not be made");
}

int XmlConfigureTool::loadText(const std::string& text, uint32_t code)
{
    return adoptText(text, code);
}

int XmlConfigureTool::getXmlText(std::string& out)
{
    if (m_pDocument->getXmlText(out) == 0)
        return fail(m_pDocument->getFailureReason());
    m_strFailure.clear();
    return 1;
}

int XmlConfigureTool::getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const
{
    return m_pDocument->getConfigNode(name, node);
}

int XmlConfigureTool::getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const
{
    return m_pDocument->getConfigNodeList(name, list);
}

int XmlConfigureTool::getAllConfigNodeList(XmlConfigureNodeList& list) const
{
    return m_pDocument->getAllConfigNodeList(list);
}

int XmlConfigureTool::addNode(SafePointer<XmlConfigureNode> node)
{
    return m_pDocument->addNode(node);
}

int XmlConfigureTool::removeNode(SafePointer<XmlConfigureNode> node)
{
    return m_pDocument->removeNode(node);
}

int XmlConfigureTool::removeConfigNode(const std::string& name)
{
    return m_pDocument->removeConfigNode(name);
}

void XmlConfigureTool::clear()
{
    m_pDocument->clear();
}
