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
// - hold a character reference as another character than it names, or
//   read one that XML does not: every reference is read once, by
//   readCharacterReference, with the library's extent. A reading that is
//   not UTF-8 keeps only the low byte of a reference's value: the scan lists
//   the references above 0x7F that such a reading decodes, the values and
//   element texts that hold them, the CDATA sections that hold bytes above
//   0x7F, and the label the text gives its charset, so that the document can
//   hold those references as that charset's bytes and check the rest in it
//   (KwXmlDocument).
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
// What the scan decides about a value or a text (blank or not), it decides
// on the text as the document holds it: a reference above 0x7F is held as
// bytes above 0x7F in every reading that holds it at all (its UTF-8, or its
// bytes in the label's charset), never as white space.
//
// The text must be followed by NUL padding as every parse of KwXmlDocument
// is (the library's steps may pass the terminating NUL). Stateless: any
// thread may call it.
class XmlParseScan : private TiXmlBase
{
public:
    XmlParseScan() = delete;

    /// What a parse misread in a text. The scan finds each that does not
    /// say "Set by the document": the document, which decides how
    /// references are held, finds those.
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
        /// A value or an element text holds a numeric reference that is not
        /// spelt as XML spells one ("&#x4E2D" without its ';', "&#12#20013;",
        /// "&#x;"): the library reads it up to the next ';' wherever that
        /// stands, swallowing what comes between, and decodes other digits
        /// than it spells.
        bool m_bMisspeltReference = false;
        /// A value or an element text holds a reference that names no
        /// character (namesCharacter: 0, a surrogate, above U+10FFFF).
        bool m_bNamesNoCharacter = false;
        /// A declaration holds a numeric reference, which XML does not allow
        /// there: the library would decode it into the label, cut to a byte.
        bool m_bReferenceInDeclaration = false;
        /// A reading that is not UTF-8 held a character reference above
        /// 0x7F in a text that its label (or the lack of one, or a
        /// byte-order mark) says is UTF-8: only the low byte of its value,
        /// "&#x4E2D;" as "-". Set by the document.
        bool m_bCutsReference = false;
        /// A text with bytes above 0x7F of its own, labelled with another
        /// charset, holds a character reference above 0x7F to a character
        /// that charset does not have. Set by the document.
        bool m_bLacksCharacter = false;
        /// As above, where the label names no charset that a file can be read
        /// in (one iconv does not know, or one that does not keep ASCII as
        /// it is, such as UTF-16). Set by the document.
        bool m_bNoCharset = false;
        /// The label's charset does not read a value or an element text that
        /// holds a reference above 0x7F as whole characters with that one in
        /// the reference's place: a byte beside it would join its bytes into
        /// other characters. Set by the document.
        bool m_bJoinsNeighbours = false;
        /// The parse would end a CDATA section at the first "]]>", where the
        /// label's charset reads its ']' as the second byte of a character
        /// (or does not read the section as whole characters): in Big5,
        /// "<![CDATA[\xA4]]>]]>" holds one character and the "]>" after it.
        /// Set by the document.
        bool m_bEndsCDataInsideCharacter = false;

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

    /// Bytes of the text from m_nOffset, m_nLength long.
    struct Span
    {
        size_t m_nOffset = 0;
        size_t m_nLength = 0;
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
        /// The values and element texts (from after the opening quote, or
        /// the leading white space, to the closing quote or the '<') that
        /// hold the references above, in the order they stand.
        std::vector<Span> m_holders;
        /// The content of each CDATA section, up to where the library ends
        /// it, that holds a byte above 0x7F in a reading that is not UTF-8.
        std::vector<Span> m_cdata;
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
