#ifndef XML_PARSE_SCAN_H
#define XML_PARSE_SCAN_H

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Walks a text, without recursion, as the XML library's parse would read it,
// and tells what that parse would do that the framework must know of before
// or after it:
// - nest elements deeper than a bound: the library parses each element one
//   call level below its parent, so a text nested some ten thousand levels
//   deep overflows the stack; the scan runs first and lets such a text fail
//   as a parse error instead;
// - take a processing instruction for a declaration, or end one early;
// - leave bytes of the text out of what it holds;
// - hold a character reference as another character than it names: the
//   library adds a reference's digits in a word that wraps, and a reading
//   that is not UTF-8 keeps only the low byte of the value. The scan lists
//   the references above 0x7F that such a reading decodes, with the label
//   the text gives its charset, so that the document can hold them as that
//   charset's bytes (KwXmlDocument).
//
// The scan steps through the text with the library's own steps for white
// space, names, characters and entities: in UTF-8 a multi-byte lead byte,
// and anywhere an entity, can step over a quote or a '<', and a scan that
// read the bytes one by one would then see markup where the library sees a
// value, or the other way round. For a detecting parse it reads the first
// declaration's encoding as the library does and goes on in the encoding
// that chooses. Once the library's parse would stop with an error, what the
// scan makes of the rest does not matter: it stops there too, or near.
//
// The text must be followed by NUL padding as every parse of KwXmlDocument
// is (the library's steps may pass the terminating NUL). Stateless: any
// thread may call it.
class XmlParseScan : private TiXmlBase
{
public:
    XmlParseScan() = delete;

    /// What a parse misread in a text. The scan finds the first four; the
    /// document, which decides how references are held, the last two.
    struct Findings
    {
        /// The parse would enter an element nested deeper than the bound.
        bool m_bTooDeep = false;
        /// The parse would take a processing instruction for a declaration:
        /// the library reads every one whose name begins with "xml" (any
        /// case, such as xml-stylesheet) as one, keeping none of its text. A
        /// declaration proper is named exactly "xml".
        bool m_bInstructionAsDeclaration = false;
        /// The parse would end a processing instruction at the first '>'
        /// in it, where XML ends it at "?>": "<?pi a>b?>" is held as the
        /// instruction "<?pi a>" and the text "b?>".
        bool m_bEndsInstructionEarly = false;
        /// The parse would hold less than the text says:
        /// - the UTF-8 reading skips U+FEFF, U+FFFE and U+FFFF (EF BB BF,
        ///   EF BF BE, EF BF BF) wherever it skips white space, not only as
        ///   the byte-order mark that begins a text;
        /// - an '&' that begins no entity the library knows is dropped (the
        ///   library keeps the bytes after it);
        /// - an element text of nothing but references to white space is
        ///   taken for blank and dropped whole;
        /// - the parse ends, without error, at a top-level byte that begins
        ///   no node (text after the root, say), or at a NUL byte that other
        ///   bytes follow (KwXmlDocument): nothing after it is held.
        bool m_bLeavesOutText = false;
        /// The parse would decode a character reference that names no
        /// character (above U+10FFFF, however many digits) as another one,
        /// or drop it: the library's sum of its digits wraps.
        bool m_bNamesNoCharacter = false;
        /// A reading that is not UTF-8 held a character reference above
        /// 0x7F in a text that its label (or the lack of one, or a
        /// byte-order mark) says is UTF-8: only the low byte of its value,
        /// "&#x4E2D;" as "-". Set by the document.
        bool m_bCutsReference = false;
        /// A text labelled with another charset holds a character reference
        /// above 0x7F to a character that charset does not have (or the
        /// label names no charset that can be used). Set by the document.
        bool m_bLacksCharacter = false;

        /// Adds what another scan found.
        void merge(const Findings& other);
    };

    /// A character reference above 0x7F that a reading which is not UTF-8
    /// decodes (in a value or an element text), where the library would
    /// keep one byte: its place in the text and the character it names.
    struct Reference
    {
        size_t m_nOffset = 0; ///< of its '&'
        size_t m_nLength = 0; ///< up to and with its ';'
        uint32_t m_nCharacter = 0;
    };

    /// What a scan found in a text.
    struct Result
    {
        Findings m_findings;
        /// Whether the text has a top-level declaration, and the encoding
        /// the first one names, as the library reads it.
        bool m_bDeclared = false;
        std::string m_strLabel;
        /// In the order they stand.
        std::vector<Reference> m_references;
    };

    /// Scans the text as parsing it with the given encoding would read it,
    /// up to an element nested deeper than maxDepth (the root element is at
    /// depth 1), where the scan stops. A null or empty text finds nothing.
    static Result scan(const char* text, TiXmlEncoding encoding, int maxDepth);

    /// The library's choice for a detecting parse that meets a declaration of
    /// this encoding: @returns true (read the rest as UTF-8) for an empty
    /// encoding and one that begins with "UTF-8" or "UTF8" in any case;
    /// false (legacy) for any other.
    static bool namesUtf8(const char* encoding);

private:
    class Walk;
};

#endif
