#include "XmlConfigureTool.h"

#include <cstdio>
#include <exception>

#include "core/KwNew.h"
#include "io/File.h"
#include "io/FileLock.h"
#include "text/EncodingCode.h"
#include "xml/KwXmlDocument.h"

namespace
{
constexpr const char SOURCE[] = "XmlConfigureTool";
constexpr const char ROOT_TAG[] = "Configure";
constexpr const char NAME_ATTRIBUTE[] = "name";
// The save takes the file's exclusive lock at the library's save call site.
constexpr const char SAVE_LOCK_SOURCE[] = "tinyxml";
constexpr int SAVE_LOCK_LINE = 1115;
constexpr int FILE_LOCK_WRITE = 1;

bool isConfigurationRoot(const TiXmlElement* root)
{
    return root != nullptr && root->ValueStr() == ROOT_TAG && root->Attribute(NAME_ATTRIBUTE) != nullptr;
}

constexpr const char NOT_READ[] = "it is missing or cannot be read";

/// @returns true with the file's bytes; false when it does not open or read.
bool readWholeFile(const std::string& path, std::string& text)
{
    File file;
    if (file.open(path.c_str(), File::READ, File::Accept::REGULAR_ONLY) == 0)
        return false;
    char chunk[4096];
    int count = 0;
    while ((count = file.read(chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(count));
    return count == 0;
}

/// What a file holds in which the library found no markup (it reads the
/// file as a whole and keeps no text): read again to tell.
const char* contentWithoutMarkup(const std::string& path)
{
    std::string text;
    if (!readWholeFile(path, text))
        return NOT_READ;
    return KwXmlDocument::WhyNoMarkup(text);
}

/// Why open refused the document of the file, in the order open tests it.
std::string refusalOf(const KwXmlDocument& document, const std::string& path)
{
    if (document.Error()) {
        // The library's load gives the first for a file it could not have
        // whole, the second for one in which it found no markup at all:
        // the file is read again to tell an empty one from mere text.
        const int error = document.ErrorId();
        if (error == TiXmlBase::TIXML_ERROR_OPENING_FILE)
            return NOT_READ;
        if (error == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY)
            return contentWithoutMarkup(path);
        return std::string("it does not parse: ") + document.ErrorDesc();
    }
    if (document.MisreadValue())
        return document.MisreadReason();
    return "its root is not \"Configure\" with a \"name\"";
}
} // namespace

XmlConfigureTool::XmlConfigureTool() = default;

XmlConfigureTool::~XmlConfigureTool()
{
    try {
        close();
    } catch (const std::exception&) {
        // FileLock has printed why; a destructor cannot report more.
    }
}

int XmlConfigureTool::open(const std::string& path, int mode)
{
    close();
    m_strFailure.clear();
    m_pDocument.reset(new (SOURCE, 25) KwXmlDocument);
    if (mode == MODE_OPEN_OR_CREATE) {
        if (load(path))
            m_pRoot = m_pDocument->FirstChildElement();
        else
            createDocument();
        m_nMode = MODE_UPDATE;
        m_strPath = path;
        return 1;
    }
    // A value read other than the file says it would lead the loader astray.
    if (!load(path) || m_pDocument->MisreadValue() || !isConfigurationRoot(m_pDocument->FirstChildElement())) {
        m_strFailure = refusalOf(*m_pDocument, path);
        m_pDocument.reset();
        return 0;
    }
    m_pRoot = m_pDocument->FirstChildElement();
    m_nMode = mode;
    m_strPath = path;
    return 1;
}

bool XmlConfigureTool::load(const std::string& path)
{
    return m_pDocument->LoadFile(path.c_str(), TIXML_ENCODING_UNKNOWN);
}

void XmlConfigureTool::createDocument()
{
    // What a failed parse left would come before the new declaration and
    // make the written file no XML document: the new one starts empty.
    m_pDocument->Clear();
    m_pDocument->ClearError();
    m_pDocument->LinkEndChild(new (SOURCE, 144) TiXmlDeclaration("1.0", "gb2312", "no"));
    TiXmlElement* root = new (SOURCE, 147) TiXmlElement(ROOT_TAG);
    root->SetAttribute(NAME_ATTRIBUTE, m_strRootName);
    m_pDocument->LinkEndChild(root);
    m_pRoot = root;
}

void XmlConfigureTool::close()
{
    if (!m_pDocument)
        return;
    // A mode 3 open keeps MODE_UPDATE: it is the one mode that writes back.
    if (m_nMode == MODE_UPDATE)
        (void)save();
    m_pDocument.reset();
    m_pRoot = nullptr;
    m_nMode = 0;
}

bool XmlConfigureTool::save() const
{
    // The exclusive lock of the file being replaced: a reader holding its
    // shared lock finishes first, and other cooperating writers wait. A file
    // that does not exist yet has no readers to wait for.
    std::unique_ptr<FILE, decltype(&fclose)> target(fopen(m_strPath.c_str(), "r+"), &fclose);
    if (!target)
        return m_pDocument->SaveFile(m_strPath.c_str());
    FileLock lock(fileno(target.get()), FILE_LOCK_WRITE);
    lock.lock(SAVE_LOCK_SOURCE, SAVE_LOCK_LINE);
    bool saved = false;
    try {
        saved = m_pDocument->SaveFile(m_strPath.c_str());
    } catch (...) {
        lock.unlock(SAVE_LOCK_SOURCE, SAVE_LOCK_LINE);
        throw;
    }
    lock.unlock(SAVE_LOCK_SOURCE, SAVE_LOCK_LINE);
    return saved;
}

XmlConfigureNode XmlConfigureTool::rootView() const
{
    // Views of this tool carry no encoding of their own; with this library
    // copy the code changes nothing in how their properties are read and written.
    return XmlConfigureNode(m_pDocument.get(), m_pRoot, ENCODING_UTF8);
}

int XmlConfigureTool::getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const
{
    return m_pRoot == nullptr ? 0 : rootView().getConfigNode(name, node);
}

int XmlConfigureTool::getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const
{
    return m_pRoot == nullptr ? 0 : rootView().getConfigNodeList(name, list);
}

int XmlConfigureTool::getAllConfigNodeList(XmlConfigureNodeList& list) const
{
    return m_pRoot == nullptr ? 0 : rootView().getAllConfigNodeList(list);
}

void XmlConfigureTool::addNode(SafePointer<XmlConfigureNode> node)
{
    if (m_pRoot != nullptr)
        rootView().addNode(node);
}

int XmlConfigureTool::removeNode(SafePointer<XmlConfigureNode> node)
{
    return m_pRoot == nullptr ? 0 : rootView().removeNode(node);
}

int XmlConfigureTool::removeConfigNode(const std::string& name)
{
    return m_pRoot == nullptr ? 0 : rootView().removeConfigNode(name);
}
