#ifndef RELATION_XML_H
#define RELATION_XML_H

#include <string>
#include <vector>

// Texts of configRelation.xml for the loader's tests: nodes and items in the
// configuration file model, attribute values escaped as XML wants them.

inline std::string xmlAttribute(const std::string& name, const std::string& value)
{
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return " " + name + "=\"" + escaped + "\"";
}

/// An item copying src (relative to the set's directory) to dst.
inline std::string relationItem(const std::string& src, const std::string& dst)
{
    return "<ConfigItem" + xmlAttribute("srcPath", src) + xmlAttribute("dstPath", dst) + "/>";
}

/// A node named name holding the children's texts.
inline std::string relationNode(const std::string& name, const std::vector<std::string>& children)
{
    std::string text = "<Configure" + xmlAttribute("name", name) + ">";
    for (const std::string& child : children)
        text += child;
    return text + "</Configure>";
}

/// A whole relation file whose root holds the model nodes.
inline std::string relationFile(const std::vector<std::string>& models)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n" + relationNode("Relation", models) + "\n";
}

#endif
