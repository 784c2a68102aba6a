#include "XmlConfigureTool.h"

#include "KwNew.h"
#include "XmlFile.h"

namespace
{
std::unique_ptr<MemXmlConfigureTool> newHolder()
{
    return std::unique_ptr<MemXmlConfigureTool>(new ("XmlConfigureTool", 12) MemXmlConfigureTool);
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

std::unique_ptr<MemXmlConfigureTool> XmlConfigureTool::readText(const std::string& text, uint32_t code)
{
    std::unique_ptr<MemXmlConfigureTool> fresh = newHolder();
    // First to learn the declared encoding, then to hold the text as the code asks.
    if (fresh->parse(text, code) == 0 || fresh->load(text, code) == 0)
        return nullptr;
    return fresh;
}

int XmlConfigureTool::adoptText(const std::string& text, uint32_t code)
{
    std::unique_ptr<MemXmlConfigureTool> fresh = readText(text, code);
    if (!fresh)
        return 0;
    m_pDocument = std::move(fresh);
    m_nEncoding = code;
    return 1;
}

int XmlConfigureTool::readsBackAsPrinted(const std::string& text) const
{
    const std::unique_ptr<MemXmlConfigureTool> again = readText(text, m_nEncoding);
    std::string printedAgain;
    return again && again->getXmlText(printedAgain) != 0 && printedAgain == text ? 1 : 0;
}

int XmlConfigureTool::open(const std::string& path, uint32_t code, int mode)
{
    std::string text;
    const int haveText = mode == MODE_CREATE ? newDocumentText(text) : XmlFile::readFile(path, text);
    if (haveText == 0 || adoptText(text, code) == 0)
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
        if (m_pDocument->getXmlText(text) == 0 || readsBackAsPrinted(text) == 0 ||
            XmlFile::writeFile(m_strPath, text) == 0)
            return 0;
    }
    m_nOpen = 0;
    return 1;
}

int XmlConfigureTool::create(uint32_t code)
{
    std::string text;
    return newDocumentText(text) != 0 ? adoptText(text, code) : 0;
}

int XmlConfigureTool::loadText(const std::string& text, uint32_t code)
{
    return adoptText(text, code);
}

int XmlConfigureTool::getXmlText(std::string& out)
{
    return m_pDocument->getXmlText(out);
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
