#ifndef MEM_XML_CONFIGURE_TOOL_H
#define MEM_XML_CONFIGURE_TOOL_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/SafePointer.h"
#include "xml/XmlConfigureNode.h"

class KwXmlDocument;
class TiXmlElement;

// The in-memory document of one configuration file: parses a text into it,
// checks that it is a configuration document (root "Configure" with a
// "name" attribute), prints it back and answers the lookups of the root node.
//
// Owns the document and every element in it; the node views that lookups
// return point into it and must not outlive it. Each parse replaces the whole
// content. Under the encoding code ENCODING_UTF8 (text/EncodingCode.h) the
// text is held as UTF-8; under any other, as legacy bytes.
//
// Results: 1 for success, 0 for failure; lookups and edits return 0 (clear
// does nothing) while there is no root. Nothing locks: one thread at a time.
class MemXmlConfigureTool
{
public:
    MemXmlConfigureTool();
    ~MemXmlConfigureTool();
    MemXmlConfigureTool(const MemXmlConfigureTool&) = delete;
    MemXmlConfigureTool& operator=(const MemXmlConfigureTool&) = delete;

    /// Parses with encoding detection and keeps code. @returns 1, or 0 for a parse error.
    int parse(const std::string& text, uint32_t code);
    /// Parses as KwXmlDocument::EncodingOfCode(code) tells and takes the first
    /// element as the root; under ENCODING_UTF8 a text whose bytes are not
    /// UTF-8 is held byte for byte as legacy bytes (unless it begins with a
    /// byte-order mark or holds a character reference above 0x7F, which keep
    /// the UTF-8 reading). @returns 1 when it parsed and the root is
    /// "Configure" with a "name"; 0 otherwise.
    int load(const std::string& text, uint32_t code);
    /// Appends a declaration (1.0, utf-8, no) and a root "Configure" named
    /// rootName, which becomes the root. @returns 1 when the root was linked.
    int create(const std::string& rootName);
    /// Prints with one TAB per level and "\n" line ends, the bytes as they
    /// are held. The first declaration gets the label that describes them:
    /// "utf-8" for plain ASCII and for UTF-8 (a text read as UTF-8 with
    /// UTF-8 added, or UTF-8 added under ENCODING_UTF8 to a text without bytes of
    /// its own above 0x7F); the label the text was read with when it was
    /// read in a legacy charset and holds only its own legacy bytes, or
    /// bytes added under another code. Bytes that equal or join onto the
    /// text's own are new ones. A document without declaration is printed
    /// without one, under the same rule, its text taken as UTF-8 when its
    /// own bytes are. @returns 1 and the text, or 0 with out untouched when
    /// the walk fails or no label fits: UTF-8 mixed with legacy bytes, bytes
    /// that are not UTF-8 added under ENCODING_UTF8, or bytes that are not
    /// UTF-8 in a text read as UTF-8 (by its label or by a byte-order mark,
    /// before another label or without a declaration), its own or added;
    /// and when XML would not take the text (xml_write_check.h): characters
    /// it does not allow, declarations the print would not give back. UTF-8
    /// is as utf8_check.h tells it.
    int getXmlText(std::string& out);
    /// @returns true when the last detecting parse found UTF-8.
    bool isUtf8() const;
    /// Deletes every child of the root.
    void clear();

    /// @returns as XmlConfigureNode::getConfigNode on the root.
    int getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const;
    /// @returns as XmlConfigureNode::getConfigNodeList on the root.
    int getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const;
    /// @returns as XmlConfigureNode::getAllConfigNodeList on the root.
    int getAllConfigNodeList(XmlConfigureNodeList& list) const;
    /// @returns as XmlConfigureNode::addNode on the root.
    int addNode(SafePointer<XmlConfigureNode> node);
    /// @returns as XmlConfigureNode::removeNode on the root.
    int removeNode(SafePointer<XmlConfigureNode> node);
    /// @returns as XmlConfigureNode::removeConfigNode on the root.
    int removeConfigNode(const std::string& name);

private:
    XmlConfigureNode rootView() const;
    /// @returns 1 and the label for the printed bytes of a document with a
    /// declaration or, when declared is false, without one; 0 when none
    /// describes them.
    int labelFor(const std::string& printed, bool declared, std::string& label) const;

    std::unique_ptr<KwXmlDocument> m_pDocument;
    TiXmlElement* m_pRoot = nullptr;
    uint32_t m_nEncoding = 0;
    // The runs of bytes of 0x80 and above in the text that load read, each
    // with how often it stands there, and the encoding its first
    // declaration named.
    std::map<std::string, size_t> m_ownRuns;
    std::string m_strReadLabel;
};

#endif
