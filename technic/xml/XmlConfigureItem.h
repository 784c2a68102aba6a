#ifndef XML_CONFIGURE_ITEM_H
#define XML_CONFIGURE_ITEM_H

#include <cstdint>
#include <vector>

#include "core/SafePointer.h"
#include "xml/XmlElementView.h"

// A view of one "ConfigItem" element of a configuration document: all its
// attributes are its properties (see XmlElementView for the property calls
// and their results); an item has no name of its own.
//
// A view of a tree element owns nothing; an item made with only a code owns
// its new element until a node adopts it (XmlConfigureNode::addItem).
// Nothing locks: one thread at a time per document.
class XmlConfigureItem : public XmlElementView
{
public:
    /// A view of an element of a tree.
    XmlConfigureItem(TiXmlElement* element, uint32_t code);
    /// A new unlinked "ConfigItem" element without attributes.
    explicit XmlConfigureItem(uint32_t code);
    ~XmlConfigureItem() = default;
};

typedef std::vector<SafePointer<XmlConfigureItem> > XmlConfigureItemList;

#endif
