#ifndef XML_CONFIGURE_NODE_H
#define XML_CONFIGURE_NODE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/SafePointer.h"
#include "xml/XmlConfigureItem.h"
#include "xml/XmlElementView.h"

class TiXmlDocument;
class XmlConfigureNode;

typedef std::vector<SafePointer<XmlConfigureNode> > XmlConfigureNodeList;

// A view of one "Configure" element of a configuration document: its "name"
// attribute is the node's name, its other attributes are its properties (see
// XmlElementView for the property calls and their results), its children
// are further nodes and items.
//
// Lookups walk the children in document order: node lookups from the first
// child element tagged "Configure", item lookups from the first tagged
// "ConfigItem", each then over every later sibling element whatever its tag.
// Names compare byte for byte. The views they return are new objects in
// SafePointers, carrying this node's document and code; they must not
// outlive the document. Lists are appended to, never emptied first.
//
// A view of a tree element owns nothing; a node made from a name or as a
// copy owns its new element until another node adopts it (addNode).
// Results: 1 for success or a find, 0 for nothing found or a refused edit.
// Nothing locks: one thread at a time per document.
class XmlConfigureNode : public XmlElementView
{
public:
    /// A view of an element of a tree.
    XmlConfigureNode(TiXmlDocument* document, TiXmlElement* element, uint32_t code);
    /// A new unlinked "Configure" element named name.
    XmlConfigureNode(const std::string& name, uint32_t code);
    /// A new unlinked deep copy of the other node's element, with its code.
    XmlConfigureNode(const XmlConfigureNode& other);
    /// A new unlinked deep copy of the other node's element, with the given code.
    XmlConfigureNode(const XmlConfigureNode& other, uint32_t code);
    ~XmlConfigureNode() = default;
    XmlConfigureNode& operator=(const XmlConfigureNode&) = delete;

    TiXmlDocument* getDocument() const { return m_pDocument; }

    /// @returns 1 and the "name" attribute; 0 for a null element or no name.
    int getNodeName(std::string& out) const;

    /// @returns 1 and the first child node named name; 0 (node untouched) when
    /// none comes before the first child element without a name.
    int getConfigNode(const std::string& name, SafePointer<XmlConfigureNode>& node) const;
    /// Appends every child node named name. @returns 1 when any was appended.
    int getConfigNodeList(const std::string& name, XmlConfigureNodeList& list) const;
    /// Appends every named child node. @returns 1 when any was appended.
    int getAllConfigNodeList(XmlConfigureNodeList& list) const;
    /// Appends the first "ConfigItem" child and every later sibling element.
    /// @returns 1 when there was a "ConfigItem" child.
    int getItemList(XmlConfigureItemList& list) const;

    /// Links the node's element as this element's last child.
    /// @returns 1; 0 when it is linked already (anywhere) or would make a cycle.
    int addNode(SafePointer<XmlConfigureNode> node);
    /// Links the item's element as this element's last child.
    /// @returns 1; 0 when it is linked already (anywhere).
    int addItem(SafePointer<XmlConfigureItem> item);
    /// Unlinks and deletes the node's element; that view is left viewing nothing.
    /// @returns 1; 0 when it is not a child of this element.
    int removeNode(SafePointer<XmlConfigureNode> node);
    /// Deletes every child node named name.
    /// @returns 1; 0 when there is no "Configure" child.
    int removeConfigNode(const std::string& name);
    /// Deletes every child of the element.
    void clear();

private:
    template <class Visit>
    void forEachFromFirstNode(Visit visit) const;
    SafePointer<XmlConfigureNode> childView(TiXmlElement* element, int line) const;

    TiXmlDocument* m_pDocument;
};

#endif
