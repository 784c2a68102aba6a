#ifndef LOCKED_XML_CONFIGURE_TOOL_H
#define LOCKED_XML_CONFIGURE_TOOL_H

// Drovask's own, older configuration tool. It carries the framework tool's
// class name, so the two must never meet in one program: the framework
// library that Drovask links (technic_legacy) leaves its own tool out, and a
// unit that has seen the framework's header cannot take this one.
#ifdef XML_CONFIGURE_TOOL_H
#error "the framework's XmlConfigureTool.h came first: Drovask carries its own tool"
#endif

#include <memory>
#include <string>

#include "core/SafePointer.h"
#include "xml/XmlConfigureNode.h"

class KwXmlDocument;
class TiXmlElement;

// One configuration document bound to one file path, loaded and saved under
// the file's advisory lock (FileLock): a load holds the shared lock while it
// reads, a save the exclusive lock of the file it replaces while it writes.
//
// Modes: 1 read; 2 update (written back at close); 3 open or create: the
// file is loaded when it can be, else a new document is made (declaration
// 1.0, "gb2312", standalone "no", and an empty root "Configure" named with
// the root name), and the tool then works in mode 2. Any other mode opens
// like mode 1 and writes nothing. The file's bytes and declaration are kept
// as loaded: nothing is converted between character sets.
//
// Owns the document; node views taken from it must not outlive close. The
// destructor closes the tool, so an open tool in mode 2 or 3 writes the file
// when it goes. Saves replace the file whole or not at all
// (AtomicFileWriter). One thread per tool; the load by name also holds the
// document's mutex. Results: 1 or 0, and getFailureReason says why an open
// failed; nothing is printed here (the library's load prints "TiXmlFOpen(%s)
// is NULL" for a file that cannot be opened). A file-lock failure throws
// std::runtime_error out of open and close.
class XmlConfigureTool
{
public:
    static constexpr int MODE_READ = 1;
    static constexpr int MODE_UPDATE = 2;
    static constexpr int MODE_OPEN_OR_CREATE = 3;

    XmlConfigureTool();
    /// Closes the tool; a file-lock failure there is dropped (its text was printed).
    ~XmlConfigureTool();
    XmlConfigureTool(const XmlConfigureTool&) = delete;
    XmlConfigureTool& operator=(const XmlConfigureTool&) = delete;

    /// Closes any document opened before, then opens the file.
    /// @returns 1; 0 (nothing opened) for a file that cannot be read or
    /// parsed, holds no element, whose root is not "Configure" with a
    /// "name", or whose load holds a value as other than the file says
    /// (KwXmlDocument::MisreadValue, after the document's reading rule).
    /// Mode 3 always returns 1, and keeps a file that loads whatever its
    /// reading: one that cannot be printed as read is then never written
    /// back (KwXmlDocument::SaveFile).
    int open(const std::string& path, int mode);
    /// Writes the document back in modes 2 and 3 (a failure goes unreported)
    /// and drops it; a second close does nothing.
    void close();
    /// @returns why the last open failed, to print after the file's name:
    /// "it is missing or cannot be read", "it is empty" (white space alone
    /// counts as empty), "its text is not XML" (text in which the library
    /// finds no markup), or, in the framework tool's words, why it does not
    /// parse or is not a configuration document; empty after an open that
    /// succeeded.
    const std::string& getFailureReason() const { return m_strFailure; }
    /// The "name" of the root that a later mode 3 open makes.
    void setRootName(const std::string& name) { m_strRootName = name; }

    /// @returns 1 and the first root child node named name; 0 when none comes
    /// before the first child without a name, or nothing is open.
    int getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const;
    /// Appends every root child node named name. @returns 1 when any was appended.
    int getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const;
    /// Appends every named root child. @returns 1 when any was appended.
    int getAllConfigNodeList(XmlConfigureNodeList& list) const;
    /// Links the node's element as the root's last child; nothing without a root.
    void addNode(SafePointer<XmlConfigureNode> node);
    /// Deletes the node's element from the root's children.
    /// @returns 1; 0 without a root or when it is no child of the root.
    int removeNode(SafePointer<XmlConfigureNode> node);
    /// Deletes every root child named name.
    /// @returns 1; 0 without a root or a root child "Configure".
    int removeConfigNode(const std::string& name);

private:
    /// Loads the file under its shared lock. @returns true when it parsed.
    bool load(const std::string& path);
    /// A new declaration and root in a fresh document.
    void createDocument();
    /// Replaces the file under its exclusive lock. @returns true on success.
    bool save() const;
    /// A view of the root; only while there is one.
    XmlConfigureNode rootView() const;

    std::unique_ptr<KwXmlDocument> m_pDocument;
    TiXmlElement* m_pRoot = nullptr;
    int m_nMode = 0;
    std::string m_strPath;
    std::string m_strRootName = "HardwareConfig";
    std::string m_strFailure;
};

#endif
