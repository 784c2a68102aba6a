#include "xml/XmlNestingScan.h"

#include <cstring>
#include <string>

// One walk over a text with one encoding. Each step names the library's
// parse step it follows; every step returns where that parse step ends, or
// null where it stops the parse.
class XmlNestingScan::Walk
{
public:
    Walk(TiXmlEncoding encoding, int maxDepth) : m_eEncoding(encoding), m_nMaxDepth(maxDepth) {}

    /// The top-level nodes from p on (TiXmlDocument::Parse after its start).
    void document(const char* p);
    const Findings& findings() const { return m_findings; }

private:
    enum class Node { None, Declaration, Comment, CData, Unknown, Element };

    const char* skipWhiteSpace(const char* p) const { return SkipWhiteSpace(p, m_eEncoding); }
    bool startsWith(const char* p, const char* tag, bool ignoreCase = false) const
    {
        return StringEqual(p, tag, ignoreCase, m_eEncoding);
    }
    const char* readText(const char* p, bool trimWhiteSpace, const char* endTag) const
    {
        std::string text;
        return ReadText(p, &text, trimWhiteSpace, endTag, false, m_eEncoding);
    }
    const char* readName(const char* p) const
    {
        std::string name;
        return ReadName(p, &name, m_eEncoding);
    }

    Node identify(const char* p) const;
    const char* otherNode(Node node, const char* p);
    const char* declaration(const char* p);
    const char* comment(const char* p) const;
    const char* cdata(const char* p) const;
    const char* unknown(const char* p) const;
    const char* text(const char* p) const;
    const char* attribute(const char* p) const;
    const char* element(const char* p);
    const char* startTag(const char* p, bool& opened) const;
    const char* content(const char* p, bool& atChildElement);
    const char* endTag(const char* p) const;

    TiXmlEncoding m_eEncoding;
    int m_nMaxDepth;
    Findings m_findings;
};

bool XmlNestingScan::isDeeperThan(const char* text, TiXmlEncoding encoding, int maxDepth)
{
    return scan(text, encoding, maxDepth).m_bTooDeep;
}

XmlNestingScan::Findings XmlNestingScan::scan(const char* text, TiXmlEncoding encoding, int maxDepth)
{
    if (text == nullptr || *text == '\0')
        return {};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // A detecting parse reads a text that starts with the UTF-8 byte-order mark as UTF-8.
    if (encoding == TIXML_ENCODING_UNKNOWN && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        encoding = TIXML_ENCODING_UTF8;
    Walk walk(encoding, maxDepth);
    walk.document(SkipWhiteSpace(text, encoding));
    return walk.findings();
}

void XmlNestingScan::Walk::document(const char* p)
{
    while (p != nullptr && *p != '\0') {
        const Node node = identify(p);
        if (node == Node::None)
            return;
        p = node == Node::Element ? element(p) : otherNode(node, p);
        if (m_findings.m_bTooDeep)
            return;
        // A detecting parse reads the rest as the first declaration says:
        // UTF-8 or legacy. Both are followed.
        if (m_eEncoding == TIXML_ENCODING_UNKNOWN && node == Node::Declaration) {
            for (const TiXmlEncoding chosen : {TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY}) {
                Walk rest(chosen, m_nMaxDepth);
                rest.document(SkipWhiteSpace(p, chosen));
                m_findings.m_bTooDeep = m_findings.m_bTooDeep || rest.m_findings.m_bTooDeep;
                m_findings.m_bInstructionAsDeclaration =
                    m_findings.m_bInstructionAsDeclaration || rest.m_findings.m_bInstructionAsDeclaration;
            }
            return;
        }
        p = skipWhiteSpace(p);
    }
}

// TiXmlNode::Identify.
XmlNestingScan::Walk::Node XmlNestingScan::Walk::identify(const char* p) const
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p != '<')
        return Node::None;
    if (startsWith(p, "<?xml", true))
        return Node::Declaration;
    if (startsWith(p, "<!--"))
        return Node::Comment;
    if (startsWith(p, "<![CDATA["))
        return Node::CData;
    if (startsWith(p, "<!"))
        return Node::Unknown;
    if (IsAlpha(static_cast<unsigned char>(p[1]), m_eEncoding) || p[1] == '_')
        return Node::Element;
    return Node::Unknown;
}

const char* XmlNestingScan::Walk::otherNode(Node node, const char* p)
{
    switch (node) {
    case Node::Declaration:
        return declaration(p);
    case Node::Comment:
        return comment(p);
    case Node::CData:
        return cdata(p);
    default:
        return unknown(p);
    }
}

// TiXmlDeclaration::Parse.
const char* XmlNestingScan::Walk::declaration(const char* p)
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p == '\0' || !startsWith(p, "<?xml", true))
        return nullptr;
    const bool namedXml = std::strncmp(p, "<?xml", 5) == 0 && (IsWhiteSpace(p[5]) || p[5] == '?');
    m_findings.m_bInstructionAsDeclaration = m_findings.m_bInstructionAsDeclaration || !namedXml;
    p += 5;
    while (p != nullptr && *p != '\0') {
        if (*p == '>')
            return p + 1;
        p = skipWhiteSpace(p);
        if (p == nullptr || *p == '\0')
            break;
        if (startsWith(p, "version", true) || startsWith(p, "encoding", true) || startsWith(p, "standalone", true)) {
            p = attribute(p);
        } else {
            while (*p != '\0' && *p != '>' && !IsWhiteSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

// TiXmlComment::Parse: the bytes up to "-->", one by one.
const char* XmlNestingScan::Walk::comment(const char* p) const
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p == '\0' || !startsWith(p, "<!--"))
        return nullptr;
    p += 4;
    while (*p != '\0' && !startsWith(p, "-->"))
        ++p;
    return *p != '\0' ? p + 3 : p;
}

// TiXmlText::Parse of a CDATA section: the bytes up to "]]>", then past it.
const char* XmlNestingScan::Walk::cdata(const char* p) const
{
    if (!startsWith(p, "<![CDATA["))
        return nullptr;
    p += 9;
    while (*p != '\0' && !startsWith(p, "]]>"))
        ++p;
    return readText(p, false, "]]>");
}

// TiXmlUnknown::Parse: up to and past the next '>'.
const char* XmlNestingScan::Walk::unknown(const char* p) const
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p != '<')
        return nullptr;
    ++p;
    while (*p != '\0' && *p != '>')
        ++p;
    return *p == '>' ? p + 1 : p;
}

// TiXmlText::Parse of element text: up to the next '<', which stays.
const char* XmlNestingScan::Walk::text(const char* p) const
{
    p = readText(p, true, "<");
    return p != nullptr && *p != '\0' ? p - 1 : nullptr;
}

// TiXmlAttribute::Parse: a name, '=', a quoted or unquoted value.
const char* XmlNestingScan::Walk::attribute(const char* p) const
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p == '\0')
        return nullptr;
    p = readName(p);
    if (p == nullptr || *p == '\0')
        return nullptr;
    p = skipWhiteSpace(p);
    if (p == nullptr || *p != '=')
        return nullptr;
    p = skipWhiteSpace(p + 1);
    if (p == nullptr || *p == '\0')
        return nullptr;
    if (*p == '\'')
        return readText(p + 1, false, "'");
    if (*p == '"')
        return readText(p + 1, false, "\"");
    while (*p != '\0' && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        ++p;
    }
    return p;
}

// TiXmlElement::Parse with its ReadValue, which parse each child element one
// call deeper; followed here in a loop that counts the open elements instead.
const char* XmlNestingScan::Walk::element(const char* p)
{
    int depth = 0; // elements of this walk whose content is being read
    for (;;) {
        if (depth + 1 > m_nMaxDepth) {
            m_findings.m_bTooDeep = true;
            return nullptr;
        }
        bool opened = false;
        p = startTag(p, opened);
        if (p == nullptr)
            return nullptr;
        if (opened)
            ++depth;
        else if (depth == 0)
            return p;
        // The content of the innermost open element, up to a child element
        // (taken by the loop above) or an end tag.
        for (;;) {
            bool atChildElement = false;
            p = content(p, atChildElement);
            if (p == nullptr)
                return nullptr;
            if (atChildElement)
                break;
            p = endTag(p);
            if (p == nullptr)
                return nullptr;
            if (--depth == 0)
                return p;
        }
    }
}

// TiXmlElement::Parse up to its content: '<', the name, the attributes, then
// "/>" (opened false) or '>' (opened true).
const char* XmlNestingScan::Walk::startTag(const char* p, bool& opened) const
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p != '<')
        return nullptr;
    p = skipWhiteSpace(p + 1);
    if (p == nullptr)
        return nullptr;
    p = readName(p);
    while (p != nullptr && *p != '\0') {
        p = skipWhiteSpace(p);
        if (p == nullptr || *p == '\0')
            return nullptr;
        if (*p == '/') {
            opened = false;
            return p[1] == '>' ? p + 2 : nullptr;
        }
        if (*p == '>') {
            opened = true;
            return p + 1;
        }
        p = attribute(p);
    }
    return nullptr;
}

// TiXmlElement::ReadValue: text and other nodes until a child element or an
// end tag ("</"), where it returns with atChildElement saying which.
const char* XmlNestingScan::Walk::content(const char* p, bool& atChildElement)
{
    p = skipWhiteSpace(p);
    while (p != nullptr && *p != '\0') {
        if (*p != '<') {
            p = text(p);
        } else if (startsWith(p, "</")) {
            return p;
        } else {
            const Node node = identify(p);
            if (node == Node::Element) {
                atChildElement = true;
                return p;
            }
            p = otherNode(node, p);
        }
        p = skipWhiteSpace(p);
    }
    return nullptr;
}

// The end of TiXmlElement::Parse: "</", the name, white space, '>'. The name
// is not compared with the element's: where it differs the library stops.
const char* XmlNestingScan::Walk::endTag(const char* p) const
{
    p = readName(p + 2);
    if (p == nullptr || *p == '\0')
        return nullptr;
    p = skipWhiteSpace(p);
    return p != nullptr && *p == '>' ? p + 1 : nullptr;
}
