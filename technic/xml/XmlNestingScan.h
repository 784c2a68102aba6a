#ifndef XML_NESTING_SCAN_H
#define XML_NESTING_SCAN_H

#include <tinyxml.h>

// Finds, without recursion, whether the XML library's parse of a text would
// nest elements deeper than a bound. The library parses each element one
// call level below its parent, so a text nested some ten thousand levels
// deep overflows the stack; the scan runs first and lets such a text fail
// as a parse error instead.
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

    /// @returns true when parsing text with the given encoding would take
    /// the library into an element nested deeper than maxDepth (the root
    /// element is at depth 1); false otherwise, also for a text the library
    /// would refuse before that.
    static bool isDeeperThan(const char* text, TiXmlEncoding encoding, int maxDepth);

private:
    class Walk;
};

#endif
