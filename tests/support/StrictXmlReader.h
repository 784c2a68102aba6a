#ifndef STRICT_XML_READER_H
#define STRICT_XML_READER_H

#include <cstddef>
#include <string>
#include <vector>

// libxml2, a strict XML reader, as the reference that the XML layer's tests
// and fuzz target hold the layer's readings and writings against: what a
// file says, element by element, in UTF-8, independently of TinyXML.
//
// readStrictXml parses a file's bytes from memory as libxml2 reads a file:
// the charset comes from the byte-order mark or the declaration's encoding
// (UTF-8 without either), nothing is fetched from the network, nothing is
// recovered after an error, and no entity of a DOCTYPE is substituted
// (a document with a DOCTYPE is not compared at all: its internal subset
// could make any text mean anything). A text that begins with UTF-8's
// byte-order mark and declares another charset is in error, as XML says,
// though libxml2 2.9 reads it by the declared charset. libxml2 prints
// nothing: its errors are recorded, the first one's message kept.
//
// strictXmlDifference compares two such readings as the XML layer is known
// to differ from the file without fault:
// (a) TinyXML condenses white space in element text and drops text that is
//     only white space: each text node (not a CDATA section) is compared with
//     its white-space runs (space, TAB, LF, CR) collapsed to one space and
//     trimmed; text nodes left blank so are left out; and text runs that then
//     stand next to each other in an element (with only comments or
//     instructions between them, or a run left out) are joined with one space
//     into one;
// (b) a raw TAB, LF or CR in an attribute value, which XML reads as a space,
//     is held raw by the layer and printed as a character reference, which
//     XML reads as that character: attribute values are compared with TAB, LF
//     and CR taken as a space on both sides.
// Everything else is compared exactly: the elements in document order with
// their depth and tag, their attributes (namespace declarations first) in
// order with their values, and their character data: CDATA sections byte for
// byte, and where each text stands among the element's child elements.

/// An attribute of an element (a namespace declaration is one, "xmlns" or
/// "xmlns:prefix"), its value in UTF-8 as XML reads it (references replaced,
/// white space characters normalised to spaces).
struct StrictXmlAttribute
{
    std::string name;
    std::string value;
};

/// A character data child of an element: a text node or a CDATA section.
struct StrictXmlCharacterData
{
    bool cdata = false;
    /// In UTF-8, references replaced, line ends read as LF.
    std::string text;
    /// How many child elements of the element stand before it.
    size_t elementsBefore = 0;
};

/// An element of the document.
struct StrictXmlElement
{
    /// The root is at 0, its children at 1.
    size_t depth = 0;
    /// The qualified name: "prefix:name", or the name alone.
    std::string tag;
    std::vector<StrictXmlAttribute> attributes;
    std::vector<StrictXmlCharacterData> characterData;
};

/// What libxml2 read of a file.
struct StrictXmlReading
{
    /// Whether libxml2 read the text whole: a document came of it with no
    /// error or fatal error (warnings do not count), and it has no DOCTYPE.
    bool whole = false;
    /// Why not, for messages: libxml2's first error, or the DOCTYPE; empty when whole.
    std::string failure;
    /// Every element in document order (what libxml2 built, also when not whole).
    std::vector<StrictXmlElement> elements;
};

/// Parses the bytes as a file (see above).
StrictXmlReading readStrictXml(const std::string& bytes);

/// Compares two readings as the XML layer is allowed to differ (see above).
/// A reading that is not whole differs from every other.
/// @returns a description of the first difference, for a test's or a fuzz
/// finding's message; empty when they compare equal.
std::string strictXmlDifference(const StrictXmlReading& expected, const StrictXmlReading& actual);

/// The text with every byte outside printable ASCII (and the backslash) as
/// \xHH, for messages.
std::string escapedForMessage(const std::string& text);

#endif
