/*
 * Forwards each typed property read and write to a short-lived XmlFile built on the viewed element
 * and this view's encoding code, so the text rules for values live in one place. The child
 * operations move the ownership flag. adoptChild clears the child's flag once the tree holds the
 * element. deleteChild detaches the child view before the library deletes the element. Together
 * these keep the destructor from freeing a node that the tree owns or has already freed.
 */
#include "xml/XmlElementView.h"

#include <tinyxml.h>

#include "xml/XmlFile.h"

XmlElementView::~XmlElementView()
{
    // Only a new element that never reached a tree is ours to delete.
    if (m_bOwnsElement && m_pElement != nullptr && m_pElement->Parent() == nullptr)
        delete m_pElement;
}

void XmlElementView::setElement(TiXmlElement* element)
{
    m_pElement = element;
    m_bOwnsElement = false;
}

int XmlElementView::adoptChild(XmlElementView& child)
{
    TiXmlElement* element = child.m_pElement;
    if (m_pElement == nullptr || element == nullptr || element->Parent() != nullptr)
        return 0;
    // The library links a node under its own descendant without a word, and
    // the tree then holds a cycle.
    for (const TiXmlNode* above = m_pElement; above != nullptr; above = above->Parent()) {
        // The walk starts at this element itself, so a view adopting its own element is refused
        // too. For example, with a new element N holding M, M's view adopting N meets N as M's
        // parent and returns 0.
        if (above == element)
            return 0;
    }
    if (m_pElement->LinkEndChild(element) == nullptr)
        return 0;
    // Cleared only after a successful link, so a failed adopt leaves the child still deleting its
    // unlinked element.
    child.m_bOwnsElement = false;
    return 1;
}

int XmlElementView::deleteChild(XmlElementView& child)
{
    TiXmlElement* element = child.m_pElement;
    if (m_pElement == nullptr || element == nullptr || element->Parent() != m_pElement)
        return 0;
    // The child stops viewing the element before RemoveChild deletes it. This leaves the child no
    // dangling pointer, and its destructor cannot delete the element again; the pointer was saved
    // in element above.
    child.setElement(nullptr);
    return m_pElement->RemoveChild(element) ? 1 : 0;
}

int XmlElementView::getProperty(const std::string& key, std::string& out) const
{
    return XmlFile(m_pElement, m_nEncoding).getString(key, out);
}

int XmlElementView::getProperty(const std::string& key, uint64_t& out) const
{
    return XmlFile(m_pElement, m_nEncoding).getUInt64(key, out);
}

int XmlElementView::getProperty(const std::string& key, bool& out) const
{
    return XmlFile(m_pElement, m_nEncoding).getBool(key, out);
}

int XmlElementView::getProperty(const std::string& key, double& out) const
{
    return XmlFile(m_pElement, m_nEncoding).getDouble(key, out);
}

int XmlElementView::getProperty(const std::string& key, int& out) const
{
    return XmlFile(m_pElement, m_nEncoding).getInt(key, out);
}

int XmlElementView::setProperty(const std::string& key, const char* value)
{
    return XmlFile(m_pElement, m_nEncoding).setString(key, value);
}

int XmlElementView::setProperty(const std::string& key, const std::string& value)
{
    return XmlFile(m_pElement, m_nEncoding).setString(key, value);
}

int XmlElementView::setProperty(const std::string& key, uint64_t value)
{
    return XmlFile(m_pElement, m_nEncoding).setUInt64(key, value);
}

int XmlElementView::setProperty(const std::string& key, bool value)
{
    return XmlFile(m_pElement, m_nEncoding).setBool(key, value);
}

int XmlElementView::setProperty(const std::string& key, double value)
{
    return XmlFile(m_pElement, m_nEncoding).setDouble(key, value);
}

int XmlElementView::setProperty(const std::string& key, int value)
{
    return XmlFile(m_pElement, m_nEncoding).setInt(key, value);
}
