/*
 * Makes "ConfigItem" views, either over an element already in a tree or over a newly allocated
 * element without attributes.
 */
#include "xml/XmlConfigureItem.h"

#include <tinyxml.h>

#include "core/KwNew.h"

XmlConfigureItem::XmlConfigureItem(TiXmlElement* element, uint32_t code) : XmlElementView(element, code) {}

XmlConfigureItem::XmlConfigureItem(uint32_t code)
    : XmlElementView(new ("XmlConfigureItem", 8) TiXmlElement("ConfigItem"), code, true)
{
}
