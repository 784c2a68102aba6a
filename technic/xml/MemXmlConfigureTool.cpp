#include "xml/MemXmlConfigureTool.h"

#include <tinyxml.h>

#include "core/KwNew.h"
#include "text/EncodingCode.h"
#include "text/utf8_check.h"
#include "xml/KwXmlDocument.h"
#include "xml/xml_write_check.h"

namespace
{
constexpr const char* SOURCE = "MemXmlConfigureTool";
constexpr const char* ROOT_TAG = "Configure";
constexpr const char* NAME = "name";
constexpr const char* WRITTEN_ENCODING = "utf-8";
} // namespace

MemXmlConfigureTool::MemXmlConfigureTool() : m_pDocument(new (SOURCE, 8) KwXmlDocument) {}

MemXmlConfigureTool::~MemXmlConfigureTool() = default;

int MemXmlConfigureTool::fail(const std::string& reason)
{
    m_strFailure = reason;
    return 0;
}

int MemXmlConfigureTool::parse(const std::string& text, uint32_t code)
{
    // The parse replaces the content the root belonged to.
    m_pRoot = nullptr;
    m_strFailure.clear();
    if (!m_pDocument->LoadMem(text, TIXML_ENCODING_UNKNOWN))
        return fail(parseFailure(text));
    m_nDetected = m_pDocument->GetEncoding();
    m_nEncoding = code;
    return 1;
}

std::string MemXmlConfigureTool::parseFailure(const std::string& text) const
{
    if (m_pDocument->ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
        return KwXmlDocument::WhyNoMarkup(text);
    return std::string("it does not parse: ") + m_pDocument->ErrorDesc();
}

TiXmlEncoding MemXmlConfigureTool::readingOf(const std::string& text, uint32_t code, int detected)
{
    if (detected == KwXmlDocument::DETECTED_OTHER)
        return TIXML_ENCODING_LEGACY;
    return isWellFormedUtf8(text) ? KwXmlDocument::EncodingOfCode(code) : TIXML_ENCODING_LEGACY;
}

int MemXmlConfigureTool::load(const std::string& text, uint32_t code)
{
    m_pRoot = nullptr;
    m_strFailure.clear();
    // The text as parsed holds the text's own bytes and the characters its
    // references name in its charset, and no byte-order mark of a legacy
    // reading (a mark is never printed).
    std::string parsed;
    if (!m_pDocument->LoadMem(text, readingOf(text, code, m_nDetected), parsed))
        return fail(std::string("it does not parse: ") + m_pDocument->ErrorDesc());
    if (m_pDocument->MisreadValue())
        return fail(m_pDocument->MisreadReason());
    const char* start = parsed.c_str();
    if (startsWithUtf8Bom(start))
        start += UTF8_BOM_LENGTH;
    // What the text itself holds, to tell its own bytes from new ones when
    // it is printed: each run as often as it stands there.
    m_ownRuns = OwnByteRuns(start);
    m_strReadLabel = m_pDocument->Label();
    TiXmlElement* root = m_pDocument->FirstChildElement();
    if (root == nullptr || root->ValueStr() != ROOT_TAG || root->Attribute(NAME) == nullptr)
        return fail("its root is not \"Configure\" with a \"name\"");
    m_pRoot = root;
    return 1;
}

int MemXmlConfigureTool::create(const std::string& rootName)
{
    m_pDocument->LinkEndChild(new (SOURCE, 71) TiXmlDeclaration("1.0", WRITTEN_ENCODING, "no"));
    TiXmlElement* root = new (SOURCE, 73) TiXmlElement(ROOT_TAG);
    root->SetAttribute(NAME, rootName);
    m_pRoot = root;
    return m_pDocument->LinkEndChild(root) != nullptr ? 1 : 0;
}

int MemXmlConfigureTool::getXmlText(std::string& out)
{
    m_strFailure.clear();
    if (m_pRoot == nullptr)
        return fail("it holds no configuration document");
    if (!m_pDocument->CanBePrintedAsRead())
        return fail(m_pDocument->MisreadReason());
    TiXmlDeclaration* declaration = m_pDocument->FirstDeclaration();
    std::string asHeld;
    std::string label;
    if (m_pDocument->PrintToString(asHeld) == 0)
        return fail("it could not be printed");
    if (labelFor(asHeld, declaration != nullptr, label) == 0)
        return fail("no charset label describes its bytes");
    if (!holdsOnlyXmlCharacters(asHeld, label == WRITTEN_ENCODING))
        return fail("it holds characters XML does not allow");
    if (!declarationsCanBeWritten(*m_pDocument))
        return fail("its declarations are not as XML allows them");
    if (declaration == nullptr) {
        // No label to set: the bytes go as the label rule let them.
        out = asHeld;
        return 1;
    }
    KwXmlDocument::SetEncoding(*declaration, label.c_str());
    return m_pDocument->PrintToString(out) != 0 ? 1 : fail("it could not be printed");
}

// The label must describe the bytes written. The text's own bytes are in the
// charset the text was read in; bytes that are new (set by the program, or
// entities decoded by a UTF-8 parse) are UTF-8 under ENCODING_UTF8 and legacy
// bytes of the file's charset under any other code.
int MemXmlConfigureTool::labelFor(const std::string& printed, bool declared, std::string& label) const
{
    // A run is the text's own as often as the text held it: bytes set or
    // decoded that equal bytes of the text are new ones. New bytes next to
    // the text's own join them into one run, which holds both.
    const OwnByteRuns::Origins origins = m_ownRuns.originsOf(printed);
    const OwnByteRuns::Bytes& own = origins.m_own;
    const OwnByteRuns::Bytes& added = origins.m_added;
    // Without a declaration a text is UTF-8 to its readers when its own
    // bytes are; other bytes of its own are written back as they were read.
    const bool readAsUtf8 = isUtf8() || (!declared && own.m_bAny && own.m_bAllUtf8);
    if (!own.m_bAny && !added.m_bAny) {
        label = WRITTEN_ENCODING; // plain ASCII reads the same in either
        return 1;
    }
    if (!added.m_bAny) {
        // A text read as UTF-8 (by its label, or by a byte-order mark in
        // front of another label) whose own bytes are not UTF-8 has no label
        // that describes them.
        if (readAsUtf8 && !own.m_bAllUtf8)
            return 0;
        label = readAsUtf8 ? WRITTEN_ENCODING : m_strReadLabel;
        return 1;
    }
    if (m_nEncoding == ENCODING_UTF8) {
        // Added UTF-8 may join only the text's own UTF-8.
        if (!added.m_bAllUtf8 || (own.m_bAny && !(readAsUtf8 && own.m_bAllUtf8)))
            return 0;
        label = WRITTEN_ENCODING;
        return 1;
    }
    // Added legacy bytes join a text read in a legacy charset. A text read
    // as UTF-8 takes them only when they, and its own bytes, are UTF-8 too.
    if (!readAsUtf8) {
        label = m_strReadLabel;
        return 1;
    }
    if (!added.m_bAllUtf8 || !own.m_bAllUtf8)
        return 0;
    label = WRITTEN_ENCODING;
    return 1;
}

bool MemXmlConfigureTool::isUtf8() const
{
    return m_nDetected == KwXmlDocument::DETECTED_UTF8;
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
