#include "xml/XmlParseScan.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <utility>

#include "text/utf8_check.h"
#include "xml/xml_character_reference.h"

void XmlParseScan::Findings::merge(const Findings& other)
{
    m_bTooDeep = m_bTooDeep || other.m_bTooDeep;
    m_bInstructionAsDeclaration = m_bInstructionAsDeclaration || other.m_bInstructionAsDeclaration;
    m_bEndsInstructionEarly = m_bEndsInstructionEarly || other.m_bEndsInstructionEarly;
    m_bLeavesOutText = m_bLeavesOutText || other.m_bLeavesOutText;
    m_bMisspeltReference = m_bMisspeltReference || other.m_bMisspeltReference;
    m_bNamesNoCharacter = m_bNamesNoCharacter || other.m_bNamesNoCharacter;
    m_bReferenceInDeclaration = m_bReferenceInDeclaration || other.m_bReferenceInDeclaration;
    m_bCutsReference = m_bCutsReference || other.m_bCutsReference;
    m_bLacksCharacter = m_bLacksCharacter || other.m_bLacksCharacter;
    m_bNoCharset = m_bNoCharset || other.m_bNoCharset;
    m_bJoinsNeighbours = m_bJoinsNeighbours || other.m_bJoinsNeighbours;
    m_bEndsCDataInsideCharacter = m_bEndsCDataInsideCharacter || other.m_bEndsCDataInsideCharacter;
}

// One walk over a text. Each step names the library's parse step it follows;
// every step returns where that parse step ends, or null where it stops the
// parse.
class XmlParseScan::Walk
{
public:
    Walk(const char* text, TiXmlEncoding encoding, int maxDepth)
        : m_pText(text), m_eEncoding(encoding), m_nMaxDepth(maxDepth)
    {
    }

    /// The top-level nodes from the start of the text (TiXmlDocument::Parse).
    void document();
    Result& result() { return m_result; }

private:
    enum class Node { None, Declaration, Comment, CData, Unknown, Element };

    const char* skipWhiteSpace(const char* p);
    bool startsWith(const char* p, const char* tag, bool ignoreCase = false) const
    {
        return StringEqual(p, tag, ignoreCase, m_eEncoding);
    }
    const char* readName(const char* p) const
    {
        std::string name;
        return ReadName(p, &name, m_eEncoding);
    }
    const char* readText(const char* p, bool trimWhiteSpace, const char* endTag, std::string& text);
    const char* readCharacter(const char* p, std::string& text);
    /// Notes the reference at p; @returns false when it is to be held as
    /// bytes above 0x7F that the library's value (its low byte) is not.
    bool readReference(const char* p, const CharacterReference& reference);
    void noteMisreadReference(const CharacterReference& reference);
    Span spanOf(const char* from, const char* to) const
    {
        return {static_cast<size_t>(from - m_pText), static_cast<size_t>(to - from)};
    }

    Node identify(const char* p);
    const char* otherNode(Node node, const char* p);
    const char* declaration(const char* p);
    const char* comment(const char* p);
    const char* cdata(const char* p);
    const char* unknown(const char* p);
    const char* text(const char* p);
    const char* attribute(const char* p, std::string& value);
    const char* element(const char* p);
    const char* startTag(const char* p, bool& opened);
    const char* content(const char* p, bool& atChildElement);
    const char* endTag(const char* p);
    void takeDeclaredEncoding();

    const char* m_pText;
    TiXmlEncoding m_eEncoding;
    int m_nMaxDepth;
    // The "encoding" of the declaration last read, as the library reads it.
    std::string m_strDeclaredEncoding;
    // While the attributes of a declaration are read.
    bool m_bInDeclaration = false;
    Result m_result;
    Findings& m_findings = m_result.m_findings;
};

XmlParseScan::Result XmlParseScan::scan(const char* text, TiXmlEncoding encoding, int maxDepth)
{
    if (text == nullptr || *text == '\0')
        return {};
    // A detecting parse reads a text that starts with the byte-order mark as UTF-8.
    if (encoding == TIXML_ENCODING_UNKNOWN && startsWithUtf8Bom(text))
        encoding = TIXML_ENCODING_UTF8;
    Walk walk(text, encoding, maxDepth);
    walk.document();
    return std::move(walk.result());
}

void XmlParseScan::Walk::document()
{
    const char* p = skipWhiteSpace(m_pText);
    while (p != nullptr && *p != '\0') {
        const Node node = identify(p);
        if (node == Node::None) {
            // The parse ends at a byte that begins no node (text after the
            // root, say), and holds nothing of what follows.
            m_findings.m_bLeavesOutText = true;
            return;
        }
        p = node == Node::Element ? element(p) : otherNode(node, p);
        if (m_findings.m_bTooDeep)
            return;
        if (node == Node::Declaration && !m_result.m_bDeclared) {
            m_result.m_bDeclared = true;
            m_result.m_strLabel = m_strDeclaredEncoding;
        }
        // A detecting parse reads the rest as the first declaration says.
        if (m_eEncoding == TIXML_ENCODING_UNKNOWN && node == Node::Declaration)
            takeDeclaredEncoding();
        p = skipWhiteSpace(p);
    }
}

bool XmlParseScan::namesUtf8(const char* encoding)
{
    return *encoding == '\0' || strncasecmp(encoding, "UTF-8", 5) == 0 || strncasecmp(encoding, "UTF8", 4) == 0;
}

// The choice of TiXmlDocument::Parse.
void XmlParseScan::Walk::takeDeclaredEncoding()
{
    m_eEncoding = namesUtf8(m_strDeclaredEncoding.c_str()) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}

// TiXmlBase::SkipWhiteSpace. In UTF-8 it also skips U+FEFF, U+FFFE and
// U+FFFF, which only as the byte-order mark that begins the text are no
// part of it.
const char* XmlParseScan::Walk::skipWhiteSpace(const char* p)
{
    const char* end = SkipWhiteSpace(p, m_eEncoding);
    if (end == nullptr)
        return nullptr;
    const char* from = p == m_pText && startsWithUtf8Bom(p) ? p + UTF8_BOM_LENGTH : p;
    for (const char* at = from; at < end; ++at) {
        // White space is ASCII: a byte above it was one of those characters.
        if (static_cast<unsigned char>(*at) >= 0x80)
            m_findings.m_bLeavesOutText = true;
    }
    return end;
}

// TiXmlBase::ReadText: the characters up to endTag, then past it; with
// trimWhiteSpace (and the library's default of condensed white space) the
// leading white space skipped and each run of it inside one space.
const char* XmlParseScan::Walk::readText(const char* p, bool trimWhiteSpace, const char* endTag, std::string& text)
{
    text.clear();
    const bool condense = trimWhiteSpace && IsWhiteSpaceCondensed();
    if (condense)
        p = skipWhiteSpace(p);
    bool whiteSpace = false;
    const char* start = p;
    const size_t referencesBefore = m_result.m_references.size();
    while (p != nullptr && *p != '\0' && !startsWith(p, endTag)) {
        if (condense && IsWhiteSpace(*p)) {
            whiteSpace = true;
            ++p;
            continue;
        }
        if (whiteSpace) {
            text += ' ';
            whiteSpace = false;
        }
        p = readCharacter(p, text);
    }
    if (p != nullptr && m_result.m_references.size() > referencesBefore)
        m_result.m_holders.push_back(spanOf(start, p));
    if (p != nullptr && *p != '\0')
        p += std::strlen(endTag);
    return p != nullptr && *p != '\0' ? p : nullptr;
}

// TiXmlBase::GetChar, appending what it reads as the document holds it. An
// '&' is read as an entity in every encoding (it is never inside a
// multi-byte step).
const char* XmlParseScan::Walk::readCharacter(const char* p, std::string& text)
{
    char value[4] = {0, 0, 0, 0};
    int length = 0;
    const char* next = GetChar(p, value, &length, m_eEncoding);
    CharacterReference reference;
    if (next != nullptr && *p == '&') {
        if (readCharacterReference(p, reference)) {
            if (!readReference(p, reference)) {
                // Held as bytes above 0x7F, whichever: never white space.
                text += '\x80';
                return next;
            }
        } else if (length == 0) {
            m_findings.m_bLeavesOutText = true;
        }
    }
    text.append(value, static_cast<size_t>(length));
    return next;
}

// A numeric reference that the library reads in a value, an element text or
// a declaration. Only one outside a declaration, spelt as XML spells it and
// naming a character, is held as that character; a reading that is not
// UTF-8 keeps its low byte, so such a one above 0x7F is listed for the
// document to hold as its label's bytes.
bool XmlParseScan::Walk::readReference(const char* p, const CharacterReference& reference)
{
    const bool asSpelt = !m_bInDeclaration && reference.m_bSpeltWhole && namesCharacter(reference.m_nCharacter);
    if (!asSpelt)
        noteMisreadReference(reference);
    if (reference.m_nCharacter <= 0x7F || m_eEncoding == TIXML_ENCODING_UTF8)
        return true;
    if (asSpelt)
        m_result.m_references.push_back(
            {static_cast<size_t>(p - m_pText), reference.m_nLength, reference.m_nCharacter});
    return false;
}

// Why no reading holds the reference as the text spells it.
void XmlParseScan::Walk::noteMisreadReference(const CharacterReference& reference)
{
    if (m_bInDeclaration)
        m_findings.m_bReferenceInDeclaration = true;
    else if (!reference.m_bSpeltWhole)
        m_findings.m_bMisspeltReference = true;
    else
        m_findings.m_bNamesNoCharacter = true;
}

// TiXmlNode::Identify.
XmlParseScan::Walk::Node XmlParseScan::Walk::identify(const char* p)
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

const char* XmlParseScan::Walk::otherNode(Node node, const char* p)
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

// TiXmlDeclaration::Parse: the version, encoding and standalone attributes
// (names matched by their beginning, in any case), other words passed over.
const char* XmlParseScan::Walk::declaration(const char* p)
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p == '\0' || !startsWith(p, "<?xml", true))
        return nullptr;
    const bool namedXml = std::strncmp(p, "<?xml", 5) == 0 && (IsWhiteSpace(p[5]) || p[5] == '?');
    m_findings.m_bInstructionAsDeclaration = m_findings.m_bInstructionAsDeclaration || !namedXml;
    m_strDeclaredEncoding.clear();
    m_bInDeclaration = true;
    p += 5;
    while (p != nullptr && *p != '\0') {
        if (*p == '>') {
            m_bInDeclaration = false;
            return p + 1;
        }
        p = skipWhiteSpace(p);
        if (p == nullptr || *p == '\0')
            break;
        std::string value;
        if (startsWith(p, "version", true) || startsWith(p, "standalone", true)) {
            p = attribute(p, value);
        } else if (startsWith(p, "encoding", true)) {
            p = attribute(p, value);
            m_strDeclaredEncoding = value;
        } else {
            while (*p != '\0' && *p != '>' && !IsWhiteSpace(*p))
                ++p;
        }
    }
    m_bInDeclaration = false;
    return nullptr;
}

// TiXmlComment::Parse: the bytes up to "-->", one by one.
const char* XmlParseScan::Walk::comment(const char* p)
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
const char* XmlParseScan::Walk::cdata(const char* p)
{
    if (!startsWith(p, "<![CDATA["))
        return nullptr;
    p += 9;
    const char* content = p;
    bool above7F = false;
    for (; *p != '\0' && !startsWith(p, "]]>"); ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80)
            above7F = true;
    }
    // A multi-byte charset may have ']' as a character's second byte; only
    // the document knows the charset.
    if (above7F && m_eEncoding != TIXML_ENCODING_UTF8)
        m_result.m_cdata.push_back(spanOf(content, p));
    std::string none;
    return readText(p, false, "]]>", none);
}

// TiXmlUnknown::Parse: up to and past the next '>'. A processing
// instruction ends at "?>" in XML: one whose first '>' stands elsewhere is
// cut short, the rest of it read as what follows it.
const char* XmlParseScan::Walk::unknown(const char* p)
{
    p = skipWhiteSpace(p);
    if (p == nullptr || *p != '<')
        return nullptr;
    const char* start = p;
    ++p;
    while (*p != '\0' && *p != '>')
        ++p;
    if (start[1] == '?' && (*p != '>' || p - start < 3 || p[-1] != '?'))
        m_findings.m_bEndsInstructionEarly = true;
    return *p == '>' ? p + 1 : p;
}

// TiXmlText::Parse of element text: up to the next '<', which stays. The
// element keeps the text only when it is not blank (TiXmlText::Blank).
const char* XmlParseScan::Walk::text(const char* p)
{
    std::string value;
    p = readText(p, true, "<", value);
    bool blank = true;
    for (const char c : value)
        blank = blank && IsWhiteSpace(c);
    if (blank)
        m_findings.m_bLeavesOutText = true;
    return p != nullptr && *p != '\0' ? p - 1 : nullptr;
}

// TiXmlAttribute::Parse: a name, '=', a quoted value (read as text) or an
// unquoted one (its bytes as they stand).
const char* XmlParseScan::Walk::attribute(const char* p, std::string& value)
{
    value.clear();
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
        return readText(p + 1, false, "'", value);
    if (*p == '"')
        return readText(p + 1, false, "\"", value);
    while (*p != '\0' && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        value += *p++;
    }
    return p;
}

// TiXmlElement::Parse with its ReadValue, which parse each child element one
// call deeper; followed here in a loop that counts the open elements instead.
const char* XmlParseScan::Walk::element(const char* p)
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
const char* XmlParseScan::Walk::startTag(const char* p, bool& opened)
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
        std::string value;
        p = attribute(p, value);
    }
    return nullptr;
}

// TiXmlElement::ReadValue: text and other nodes until a child element or an
// end tag ("</"), where it returns with atChildElement saying which.
const char* XmlParseScan::Walk::content(const char* p, bool& atChildElement)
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
const char* XmlParseScan::Walk::endTag(const char* p)
{
    p = readName(p + 2);
    if (p == nullptr || *p == '\0')
        return nullptr;
    p = skipWhiteSpace(p);
    return p != nullptr && *p == '>' ? p + 1 : nullptr;
}
