/*
 * Holds a configuration document in memory together with a pointer to its root element, which
 * every node operation needs. load accepts text only when its root is a "Configure" element
 * carrying a "name" attribute; create builds that root under a UTF-8 declaration; parse only reads
 * the text and records the code. getXmlText prints the document, relabelling it UTF-8 where that
 * keeps the bytes' meaning, and node operations go through an XmlConfigureNode view of document,
 * root and code.
 */
#include "MemXmlConfigureTool.h"

#include <tinyxml.h>

#include <algorithm>

#include "KwNew.h"
#include "KwXmlDocument.h"

namespace
{
constexpr const char* SOURCE = "MemXmlConfigureTool";
constexpr const char* ROOT_TAG = "Configure";
constexpr const char* NAME = "name";
constexpr const char* WRITTEN_ENCODING = "utf-8";

// Looks only at the document's top-level nodes and returns the first declaration, or null when
// there is none.
TiXmlDeclaration* firstDeclaration(TiXmlDocument& document)
{
    for (TiXmlNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (TiXmlDeclaration* declaration = node->ToDeclaration())
            return declaration;
    }
    return nullptr;
}

bool isAscii(const std::string& text)
{
    // The cast keeps bytes of 0x80 and above from counting as ASCII where char is signed; an empty
    // text counts as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
} // namespace

MemXmlConfigureTool::MemXmlConfigureTool() : m_pDocument(new (SOURCE, 8) KwXmlDocument) {}

MemXmlConfigureTool::~MemXmlConfigureTool() = default;

int MemXmlConfigureTool::parse(const std::string& text, uint32_t code)
{
    // The parse replaces the content the root belonged to.
    m_pRoot = nullptr;
    // TinyXML is left to find the encoding, so only the recorded code tells later calls how the
    // text is meant; m_pRoot stays null, so node operations return 0 until load or create.
    if (!m_pDocument->LoadMem(text.c_str(), TIXML_ENCODING_UNKNOWN))
        return 0;
    m_nEncoding = code;
    return 1;
}

int MemXmlConfigureTool::load(const std::string& text, uint32_t code)
{
    m_pRoot = nullptr;
    // A code of 1 reads the text as UTF-8; every other code, 0 included, reads it with the legacy
    // encoding.
    const TiXmlEncoding encoding = code == 1 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    if (!m_pDocument->LoadMem(text.c_str(), encoding))
        return 0;
    m_pRoot = m_pDocument->FirstChildElement();
    if (m_pRoot == nullptr || m_pRoot->ValueStr() != ROOT_TAG)
        return 0;
    return m_pRoot->Attribute(NAME) != nullptr ? 1 : 0;
}

int MemXmlConfigureTool::create(const std::string& rootName)
{
    // Appends after whatever the document already holds, so this is meant for an empty document.
    m_pDocument->LinkEndChild(new (SOURCE, 71) TiXmlDeclaration("1.0", WRITTEN_ENCODING, "no"));
    TiXmlElement* root = new (SOURCE, 73) TiXmlElement(ROOT_TAG);
    root->SetAttribute(NAME, rootName);
    m_pRoot = root;
    return m_pDocument->LinkEndChild(root) != nullptr ? 1 : 0;
}

int MemXmlConfigureTool::getXmlText(std::string& out)
{
    // Files are written declaring UTF-8, but a text read in another encoding
    // keeps its label while it holds bytes that the other encoding gives a
    // meaning to: relabelling them would corrupt them for every reader.
    if (TiXmlDeclaration* declaration = firstDeclaration(*m_pDocument)) {
        bool relabel = isUtf8();
        if (!relabel) {
            std::string asRead;
            if (m_pDocument->PrintToString(asRead) == 0)
                return 0;
            // ASCII bytes mean the same in UTF-8, so only then is another label replaced: a legacy
            // text holding byte 0xE9 keeps its label.
            relabel = isAscii(asRead);
        }
        if (relabel)
            KwXmlDocument::SetEncoding(*declaration, WRITTEN_ENCODING);
    }
    return m_pDocument->PrintToString(out);
}

bool MemXmlConfigureTool::isUtf8() const
{
    return m_pDocument->GetEncoding() == KwXmlDocument::ENCODING_UTF8;
}

void MemXmlConfigureTool::clear()
{
    if (m_pRoot != nullptr)
        m_pRoot->Clear();
}

XmlConfigureNode MemXmlConfigureTool::rootView() const
{
    return XmlConfigureNode(m_pDocument.get(), m_pRoot, m_nEncoding);
}

int MemXmlConfigureTool::getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const
{
    // Each node operation below returns 0 while there is no root (after a parse alone or a failed
    // read), and otherwise works through a fresh view of the root.
    return m_pRoot == nullptr ? 0 : rootView().getConfigNode(name, node);
}

int MemXmlConfigureTool::getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const
{
    return m_pRoot == nullptr ? 0 : rootView().getConfigNodeList(name, list);
}

int MemXmlConfigureTool::getAllConfigNodeList(XmlConfigureNodeList& list) const
{
    return m_pRoot == nullptr ? 0 : rootView().getAllConfigNodeList(list);
}

int MemXmlConfigureTool::addNode(SafePointer<XmlConfigureNode> node)
{
    return m_pRoot == nullptr ? 0 : rootView().addNode(node);
}

int MemXmlConfigureTool::removeNode(SafePointer<XmlConfigureNode> node)
{
    return m_pRoot == nullptr ? 0 : rootView().removeNode(node);
}

int MemXmlConfigureTool::removeConfigNode(const std::string& name)
{
    return m_pRoot == nullptr ? 0 : rootView().removeConfigNode(name);
}
