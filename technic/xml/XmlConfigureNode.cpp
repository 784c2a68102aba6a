/*
 * Gives a "Configure" element its node calls. The constructors either view a tree element or
 * allocate a new element, named or deep-copied. The lookups walk the children through
 * forEachFromFirstNode and wrap each match in a new view made by childView. The edits go to
 * XmlElementView's adoptChild and deleteChild, or call the library's RemoveChild and Clear
 * directly. Each view made here carries this node's document pointer and encoding code.
 */
#include "xml/XmlConfigureNode.h"

#include <tinyxml.h>

#include "core/KwNew.h"

namespace
{
constexpr const char* SOURCE = "XmlConfigureNode";
constexpr const char* NODE_TAG = "Configure";
constexpr const char* ITEM_TAG = "ConfigItem";
constexpr const char* NAME = "name";

// SetAttribute keeps even an empty name as an attribute, so getNodeName later returns 1 with an
// empty string for such a node.
TiXmlElement* newNamedElement(const std::string& name)
{
    TiXmlElement* element = new (SOURCE, 15) TiXmlElement(NODE_TAG);
    element->SetAttribute(NAME, name);
    return element;
}

// The library's copy constructor copies the attributes and every child.
TiXmlElement* newCopyOf(const TiXmlElement* element, int line)
{
    // Null in gives null out, so copying a view of nothing yields another view of nothing rather
    // than a crash.
    return element == nullptr ? nullptr : new (SOURCE, line) TiXmlElement(*element);
}
} // namespace

XmlConfigureNode::XmlConfigureNode(TiXmlDocument* document, TiXmlElement* element, uint32_t code)
    : XmlElementView(element, code), m_pDocument(document)
{
}

XmlConfigureNode::XmlConfigureNode(const std::string& name, uint32_t code)
    : XmlElementView(newNamedElement(name), code, true), m_pDocument(nullptr)
{
}

// The copy keeps the other view's code but not its document, as the new element belongs to no tree
// yet.
XmlConfigureNode::XmlConfigureNode(const XmlConfigureNode& other)
    : XmlElementView(newCopyOf(other.getElement(), 22), other.getEncoding(), true), m_pDocument(nullptr)
{
}

XmlConfigureNode::XmlConfigureNode(const XmlConfigureNode& other, uint32_t code)
    : XmlElementView(newCopyOf(other.getElement(), 28), code, true), m_pDocument(nullptr)
{
}

int XmlConfigureNode::getNodeName(std::string& out) const
{
    const TiXmlElement* element = getElement();
    const char* name = element == nullptr ? nullptr : element->Attribute(NAME);
    if (name == nullptr)
        return 0;
    out = name;
    return 1;
}

// Calls visit for the first child element tagged "Configure" and every later
// sibling element until visit returns false. The next sibling is taken before
// the visit, so a visit may delete the element it is given.
template <class Visit>
void XmlConfigureNode::forEachFromFirstNode(Visit visit) const
{
    if (getElement() == nullptr)
        return;
    TiXmlElement* next = nullptr;
    // Only the start is picked by tag. Later siblings of any tag, items included, reach visit:
    // with children Configure a, ConfigItem, Configure b, getConfigNode("b") stops at the unnamed
    // ConfigItem and returns 0.
    for (TiXmlElement* element = getElement()->FirstChildElement(NODE_TAG); element != nullptr; element = next) {
        next = element->NextSiblingElement();
        if (!visit(element))
            return;
    }
}

SafePointer<XmlConfigureNode> XmlConfigureNode::childView(TiXmlElement* element, int line) const
{
    // The view points into this tree without owning the element, and takes this node's document
    // and code.
    return SafePointer<XmlConfigureNode>(new (SOURCE, line) XmlConfigureNode(m_pDocument, element, getEncoding()));
}

int XmlConfigureNode::getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const
{
    int found = 0;
    // The search ends at the first element without a name.
    forEachFromFirstNode([&](TiXmlElement* element) {
        const char* elementName = element->Attribute(NAME);
        if (elementName == nullptr)
            return false;
        // Comparing a std::string with a C string is byte for byte, so "Net" and "net" are
        // different names.
        if (name != elementName)
            return true;
        node = childView(element, 185);
        found = 1;
        return false;
    });
    return found;
}

int XmlConfigureNode::getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const
{
    int found = 0;
    forEachFromFirstNode([&](TiXmlElement* element) {
        const char* elementName = element->Attribute(NAME);
        if (elementName != nullptr && name == elementName) {
            list.push_back(childView(element, 135));
            found = 1;
        }
        return true;
    });
    return found;
}

int XmlConfigureNode::getAllConfigNodeList(XmlConfigureNodeList& list) const
{
    int found = 0;
    forEachFromFirstNode([&](TiXmlElement* element) {
        if (element->Attribute(NAME) != nullptr) {
            list.push_back(childView(element, 161));
            found = 1;
        }
        return true;
    });
    return found;
}

int XmlConfigureNode::getItemList(XmlConfigureItemList& list) const
{
    // With children Configure, ConfigItem and Configure, the list gets the ConfigItem and the
    // trailing Configure element, both as items.
    TiXmlElement* first = getElement() == nullptr ? nullptr : getElement()->FirstChildElement(ITEM_TAG);
    if (first == nullptr)
        return 0;
    for (TiXmlElement* element = first; element != nullptr; element = element->NextSiblingElement())
        list.push_back(SafePointer<XmlConfigureItem>(new (SOURCE, 203) XmlConfigureItem(element, getEncoding())));
    return 1;
}

int XmlConfigureNode::addNode(SafePointer<XmlConfigureNode> node)
{
    // The result is adoptChild's; whether the element is already linked, or would form a cycle, is
    // decided there.
    return adoptChild(*node.operator->());
}

int XmlConfigureNode::addItem(SafePointer<XmlConfigureItem> item)
{
    return adoptChild(*item.operator->());
}

int XmlConfigureNode::removeNode(SafePointer<XmlConfigureNode> node)
{
    return deleteChild(*node.operator->());
}

int XmlConfigureNode::removeConfigNode(const std::string& name)
{
    TiXmlElement* element = getElement();
    // A 0 comes only when there is no "Configure" child; with children "a" and "b",
    // removeConfigNode("c") deletes nothing and still returns 1.
    if (element == nullptr || element->FirstChildElement(NODE_TAG) == nullptr)
        return 0;
    forEachFromFirstNode([&](TiXmlElement* child) {
        const char* childName = child->Attribute(NAME);
        if (childName != nullptr && name == childName)
            element->RemoveChild(child);
        return true;
    });
    return 1;
}

void XmlConfigureNode::clear()
{
    // Clear deletes every child node, including text and comments, not just "Configure" and
    // "ConfigItem" elements.
    if (getElement() != nullptr)
        getElement()->Clear();
}
