#ifndef XML_NESTING_SCAN_H
#define XML_NESTING_SCAN_H

#include <tinyxml.h>

// Finds, without recursion, whether the XML library's parse of a text would
// nest elements deeper than a bound. The library parses each element one
// call level below its parent, so a text nested some ten thousand levels
// deep overflows the stack; the scan runs first and lets such a text fail
// as a parse error instead. On its way it notes the processing instructions
// that the library would take for declarations.
//
// The scan walks the text as the library's parse does, node by node, with
// the library's own steps for white space, names, attribute values and
// texts: in UTF-8 a multi-byte lead byte, and anywhere an entity, can step
// over a quote or a '<', and a scan that read the bytes one by one would
// then see markup where the library sees a value, or the other way round.
// For a detecting parse it follows both encodings that the first
// declaration may choose. Once the library's parse would stop with an
// error, what the scan makes of the rest does not matter: it only needs to
// see every element the library would enter, at its depth.
//
// The text must be followed by NUL padding as every parse of KwXmlDocument
// is (the library's steps may pass the terminating NUL). Stateless: any
// thread may call it.
class XmlNestingScan : private TiXmlBase
{
public:
    XmlNestingScan() = delete;

    /// What a scan found in a text.
    struct Findings
    {
        /// The parse would enter an element nested deeper than the bound.
        bool m_bTooDeep = false;
        /// The parse would take a processing instruction for a declaration:
        /// the library reads every one whose name begins with "xml" (any
        /// case, such as xml-stylesheet) as one, keeping none of its text. A
        /// declaration proper is named exactly "xml".
        bool m_bInstructionAsDeclaration = false;
    };

    /// Scans the text as parsing it with the given encoding would read it,
    /// up to an element nested deeper than maxDepth (the root element is at
    /// depth 1), where the scan stops. What lies past the point where the
    /// library would refuse the text is not looked at.
    static Findings scan(const char* text, TiXmlEncoding encoding, int maxDepth);

    /// @returns scan(text, encoding, maxDepth).m_bTooDeep.
    static bool isDeeperThan(const char* text, TiXmlEncoding encoding, int maxDepth);

private:
    class Walk;
};

#endif
