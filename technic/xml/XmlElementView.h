#ifndef XML_ELEMENT_VIEW_H
#define XML_ELEMENT_VIEW_H

#include <cstdint>
#include <string>

class TiXmlElement;

// What configuration nodes and items share: a view of one element of a
// document tree, with the encoding code of the document, and typed access to
// the element's attributes (the properties) through XmlFile.
//
// A view never deletes an element of a tree. A view that made a new element
// owns it while it is not linked anywhere, and deletes it if it is dropped
// before that; linking it through adoptChild hands it to the tree, which
// deletes it with the document.
//
// Property results are XmlFile's: 1, or 0 for a null element or a missing
// attribute. Nothing locks: a document and its views are used by one thread.
class XmlElementView
{
public:
    XmlElementView(const XmlElementView&) = delete;
    XmlElementView& operator=(const XmlElementView&) = delete;

    TiXmlElement* getElement() const { return m_pElement; }
    /// Views another element; a new element this view still owned is no longer owned (nor deleted).
    void setElement(TiXmlElement* element);
    uint32_t getEncoding() const { return m_nEncoding; }

    /// @returns 1 and the text; 0 (out unchanged) when missing.
    int getProperty(const std::string& key, std::string& out) const;
    /// @returns 1 and the "%llu" value; 0 when missing.
    int getProperty(const std::string& key, uint64_t& out) const;
    /// @returns 1 ("true"/"false" in any case set out, other texts leave it); 0 when missing.
    int getProperty(const std::string& key, bool& out) const;
    /// @returns 1 and strtod of the text; 0 when missing.
    int getProperty(const std::string& key, double& out) const;
    /// @returns 1 and the base-10 number; 0 and out = 0 when missing.
    int getProperty(const std::string& key, int& out) const;

    /// @returns 1; 0 for a null element or a null value.
    int setProperty(const std::string& key, const char* value);
    /// @returns 1; 0 for a null element.
    int setProperty(const std::string& key, const std::string& value);
    /// "%llu". @returns 1; 0 for a null element.
    int setProperty(const std::string& key, uint64_t value);
    /// "true"/"false". @returns 1; 0 for a null element.
    int setProperty(const std::string& key, bool value);
    /// "%f". @returns 1; 0 for a null element or a value above about 1e248.
    int setProperty(const std::string& key, double value);
    /// "%d". @returns 1; 0 for a null element.
    int setProperty(const std::string& key, int value);

protected:
    /// A view of an element of a tree (or null); owns nothing.
    XmlElementView(TiXmlElement* element, uint32_t code) : m_pElement(element), m_nEncoding(code) {}
    /// A view of a new element, owned until it is linked.
    XmlElementView(TiXmlElement* newElement, uint32_t code, bool owned)
        : m_pElement(newElement), m_nEncoding(code), m_bOwnsElement(owned)
    {
    }
    ~XmlElementView();

    /// Links the child's element as this element's last child, handing it to the tree.
    /// @returns 1; 0 when either element is null, the child's element is
    /// already linked (here or elsewhere), or linking it would make a cycle.
    int adoptChild(XmlElementView& child);
    /// Unlinks and deletes the child's element, which the child then no longer views.
    /// @returns 1; 0 when either element is null or the child's is not a child of this one.
    int deleteChild(XmlElementView& child);

private:
    TiXmlElement* m_pElement;
    uint32_t m_nEncoding;
    bool m_bOwnsElement = false;
};

#endif
