#ifndef XML_CONFIGURE_TOOL_H
#define XML_CONFIGURE_TOOL_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/SafePointer.h"
#include "text/EncodingCode.h"
#include "xml/MemXmlConfigureTool.h"
#include "xml/XmlConfigureNode.h"

// One configuration document bound to one file path. open reads the file
// (modes 1 read and 2 update) or makes a new document with an empty root
// (mode 3 create); close writes the whole document back in modes 2 and 3,
// replacing the file whole or not at all, and only a text that opens again
// as the same document. Any other mode opens like mode 1.
//
// Owns its MemXmlConfigureTool and so the document; node views taken from it
// must not outlive the tool or the next successful open. Every open, create
// and loadText parses into a fresh document and takes it only on success,
// so a failure leaves the tool, its document and its state as they were.
//
// Corvane's converting copy (KwVariant::convertingXmlTool) holds the document
// in the charset of the code it is given: open, create and loadText convert a
// GB2312 or UTF-8 text to it (a text that does not convert whole fails), and
// close writes UTF-8 labelled "utf-8" (see xml_text_charset.h).
//
// Results: 1 for success, 0 for failure, and getFailureReason says why;
// nothing is printed (but "cd -1" in Corvane's copy, for a charset iconv
// lacks). Nothing locks, within the process or between processes: the last
// writer of a file wins.
class XmlConfigureTool
{
public:
    static constexpr int MODE_READ = 1;
    static constexpr int MODE_UPDATE = 2;
    static constexpr int MODE_CREATE = 3;

    XmlConfigureTool();
    /// Never writes the file.
    ~XmlConfigureTool();
    XmlConfigureTool(const XmlConfigureTool&) = delete;
    XmlConfigureTool& operator=(const XmlConfigureTool&) = delete;

    /// code: the encoding code of the document's text (text/EncodingCode.h),
    /// which the tool keeps for every node and item it hands out; how a text
    /// is read under it is MemXmlConfigureTool::readingOf's rule.
    /// mode: MODE_READ, MODE_UPDATE or MODE_CREATE.
    /// @returns 1 when the file (or mode 3's new document) is a configuration
    /// document; 0 for a missing, empty or unreadable file, a parse error, a
    /// root other than "Configure" with a "name", or a text that the reading
    /// would hold as other than it says (MemXmlConfigureTool::load).
    int open(const std::string& path, uint32_t code, int mode);
    /// Writes the document in modes 2 and 3 when open. @returns 1; 0 when the
    /// document could not be printed (no label fits its bytes, see
    /// MemXmlConfigureTool::getXmlText), when the printed text would not open
    /// again as the same document, or when the file could not be written;
    /// the tool then stays open and the old file unchanged.
    int close();
    /// A new document in memory, without a file; code as for open. @returns 1, or 0.
    int create(uint32_t code);
    /// The document parsed from a text, without a file; code as for open.
    /// @returns 1, or 0.
    int loadText(const std::string& text, uint32_t code);
    /// @returns 1 and the printed document, or 0.
    int getXmlText(std::string& out);
    /// @returns why the last open, close, create, loadText or getXmlText
    /// failed, in words a program can print after the file's name; empty
    /// after a success.
    const std::string& getFailureReason() const { return m_strFailure; }
    uint32_t getEncoding() const { return m_nEncoding; }
    /// @returns true when the text last taken is read as UTF-8: it begins
    /// with UTF-8's byte-order mark, declares UTF-8 (or an empty encoding),
    /// or is ASCII held as UTF-8 in place of its declared charset, which
    /// lacks a character it names; false for another declared encoding or
    /// no declaration (MemXmlConfigureTool::isUtf8).
    bool isUtf8() const { return m_pDocument->isUtf8(); }
    /// The "name" of the root that mode 3 and create make.
    void setRootName(const std::string& name) { m_strRootName = name; }

    /// @returns as MemXmlConfigureTool::getConfigNode.
    int getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const;
    /// @returns as MemXmlConfigureTool::getConfigNodeList.
    int getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const;
    /// @returns as MemXmlConfigureTool::getAllConfigNodeList.
    int getAllConfigNodeList(XmlConfigureNodeList& list) const;
    /// @returns as MemXmlConfigureTool::addNode.
    int addNode(SafePointer<XmlConfigureNode> node);
    /// @returns as MemXmlConfigureTool::removeNode.
    int removeNode(SafePointer<XmlConfigureNode> node);
    /// @returns as MemXmlConfigureTool::removeConfigNode.
    int removeConfigNode(const std::string& name);
    /// As MemXmlConfigureTool::clear.
    void clear();

private:
    /// @returns 1 and the text of a new document with an empty root, or 0.
    int newDocumentText(std::string& text) const;
    /// The text parsed as open reads a file. @returns the document, or null
    /// and why when the text is not a configuration document.
    static std::unique_ptr<MemXmlConfigureTool> readText(const std::string& text, uint32_t code,
                                                         std::string& failure);
    /// Parses the text into a fresh document and takes it when it is a
    /// configuration document. @returns 1, or 0 with nothing changed.
    int adoptText(const std::string& text, uint32_t code);
    /// @returns 1 when the printed text opens with the tool's code as a
    /// document that prints the same text again, else 0.
    int readsBackAsPrinted(const std::string& text) const;
    /// Keeps the reason. @returns 0.
    int fail(const std::string& reason);

    std::unique_ptr<MemXmlConfigureTool> m_pDocument;
    int m_nOpen = 0;
    uint32_t m_nEncoding = 0;
    int m_nMode = 0;
    std::string m_strPath;
    std::string m_strRootName = "HardwareConfig";
    std::string m_strFailure;
};

#endif
