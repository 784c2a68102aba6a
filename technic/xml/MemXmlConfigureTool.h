#ifndef MEM_XML_CONFIGURE_TOOL_H
#define MEM_XML_CONFIGURE_TOOL_H

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/SafePointer.h"
#include "xml/OwnByteRuns.h"
#include "xml/XmlConfigureNode.h"

class KwXmlDocument;

// The in-memory document of one configuration file: parses a text into it,
// checks that it is a configuration document (root "Configure" with a
// "name" attribute), prints it back and answers the lookups of the root node.
//
// Owns the document and every element in it; the node views that lookups
// return point into it and must not outlive it. Each parse replaces the whole
// content. How a text is read under an encoding code is readingOf's rule.
//
// Results: 1 for success, 0 for failure; a parse, load or print that fails
// says why in getFailureReason. There is a root only after a load that
// succeeded or a create: lookups, edits and getXmlText return 0 (clear does
// nothing) while there is none. Nothing locks: one thread at a time.
class MemXmlConfigureTool
{
public:
    MemXmlConfigureTool();
    ~MemXmlConfigureTool();
    MemXmlConfigureTool(const MemXmlConfigureTool&) = delete;
    MemXmlConfigureTool& operator=(const MemXmlConfigureTool&) = delete;

    /// Parses with encoding detection, keeps what it found (for load and
    /// isUtf8) and code. @returns 1, or 0 for a parse error.
    int parse(const std::string& text, uint32_t code);
    /// How the library reads a text held under an encoding code
    /// (text/EncodingCode.h), given what a detecting parse of it found
    /// (KwXmlDocument::GetEncoding); the one rule for every configuration
    /// text:
    /// - a text whose first declaration names a charset other than UTF-8
    ///   (gb2312, iso-8859-1, ...) is read byte for byte, in its own charset
    ///   (the library's legacy reading), whatever its bytes;
    /// - under ENCODING_UTF8 any other text whose bytes are UTF-8
    ///   (utf8_check.h) is read as UTF-8;
    /// - every other text is read byte for byte. Read as UTF-8, a byte of C0
    ///   to F7 would be taken for the lead of a longer sequence together with
    ///   the bytes after it, a value's closing quote, a '<' or an '&' among
    ///   them.
    /// How each reading holds character references is KwXmlDocument's rule.
    static TiXmlEncoding readingOf(const std::string& text, uint32_t code, int detected);
    /// Parses the text that the last parse detected as readingOf tells and
    /// takes the first element as the root. @returns 1 when it parsed, holds
    /// every value as the text says (KwXmlDocument::MisreadValue) and the
    /// root is "Configure" with a "name"; 0 otherwise, without a root.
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
    /// there is no root, the walk fails or no label fits: UTF-8 mixed with legacy bytes, bytes
    /// that are not UTF-8 added under ENCODING_UTF8, or bytes that are not
    /// UTF-8 in a text read as UTF-8 (by its label or by a byte-order mark,
    /// before another label or without a declaration), its own or added;
    /// and when XML would not take the text (xml_write_check.h): characters
    /// it does not allow, declarations strict readers refuse. Nor is a
    /// document printed that cannot be printed as it was read
    /// (KwXmlDocument::CanBePrintedAsRead). UTF-8 is as utf8_check.h tells it.
    int getXmlText(std::string& out);
    /// @returns why the last parse, load or getXmlText failed, in words a
    /// program can print after the file's name; empty after a success.
    const std::string& getFailureReason() const { return m_strFailure; }
    /// @returns true when the last parse (with detection) read the text as
    /// UTF-8 (KwXmlDocument::DETECTED_UTF8: a byte-order mark, a declaration
    /// of UTF-8 or of no encoding, or an ASCII text held as UTF-8 in place
    /// of its label's charset).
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
    /// Why the text did not parse, after a failed parse of it.
    std::string parseFailure(const std::string& text) const;
    /// @returns 1 and the label for the printed bytes of a document with a
    /// declaration or, when declared is false, without one; 0 when none
    /// describes them.
    int labelFor(const std::string& printed, bool declared, std::string& label) const;
    /// Keeps the reason. @returns 0.
    int fail(const std::string& reason);

    std::unique_ptr<KwXmlDocument> m_pDocument;
    TiXmlElement* m_pRoot = nullptr;
    uint32_t m_nEncoding = 0;
    // What the last parse detected (KwXmlDocument::GetEncoding): the load
    // after it clears the document and with it the document's own record.
    int m_nDetected = 0;
    // The runs of bytes of 0x80 and above in the text that load read, and
    // the label its reading took (KwXmlDocument::Label), which it is
    // written under when its bytes are in that charset.
    OwnByteRuns m_ownRuns;
    std::string m_strReadLabel;
    std::string m_strFailure;
};

#endif
