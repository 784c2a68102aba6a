#ifndef TEXT_IN_LABEL_CHARSET_H
#define TEXT_IN_LABEL_CHARSET_H

#include <cstddef>
#include <string>
#include <vector>

#include "text/LabelCharset.h"
#include "xml/XmlParseScan.h"

// A text read in the charset that its label names (LabelCharset), for a
// reading that is not UTF-8 to hold it as that charset's characters: the
// character references that a scan listed (those above 0x7F that such a
// reading would cut to one byte) put in as the charset's bytes for their
// characters, and the checks that the charset reads what holds them, and the
// CDATA sections, as the library's parse takes them: KwXmlDocument's
// reading rule.
//
// The label is taken once, by the constructor. Owns the new text; one thread
// at a time.
class TextInLabelCharset
{
public:
    /// How build went.
    enum class Outcome
    {
        BUILT,            ///< text() holds the text with every reference put in
        NO_CHARSET,       ///< the label names no charset that can be used
        LACKS_CHARACTER,  ///< the charset has no bytes for a reference's character
        JOINS_NEIGHBOURS, ///< a value or text holding a reference does not read as
                          ///< whole characters with that one in the reference's place
    };

    explicit TextInLabelCharset(const std::string& label);

    /// Builds the text from the scanned text (as the scan read it) and its
    /// scan, with padding NUL bytes after it. @returns the outcome; text()
    /// is to be used only after BUILT.
    Outcome build(const char* text, const XmlParseScan::Result& scanned, size_t padding);

    /// @returns false when the charset, where it can be used, does not read
    /// the content of a CDATA section that the scan listed as whole
    /// characters: the library ended the section inside a character.
    bool cdataEndsAtCharacters(const char* text, const XmlParseScan::Result& scanned);

    /// The text built, NUL-terminated.
    const char* text() const { return m_strText.c_str(); }

    /// @returns the offset in the scanned text of the place at offset in the
    /// text built; a place inside a character put in maps to the end of its
    /// reference.
    size_t originalOffset(size_t offset) const;

private:
    struct Replacement
    {
        size_t m_nOffset; ///< of the reference in the scanned text
        size_t m_nLength; ///< of the reference
        size_t m_nBytes;  ///< put in its place
    };

    /// @returns true when the charset reads every piece of the holder that
    /// lies between the references in it as whole characters, so that each
    /// reference's bytes stand as the one character in its place.
    bool readsAroundReferences(const char* text, const XmlParseScan::Span& holder,
                               const std::vector<XmlParseScan::Reference>& references);
    /// @returns true when the charset reads the length bytes at bytes as whole characters.
    bool readsWhole(const char* bytes, size_t length);

    LabelCharset m_charset;
    std::string m_strText;
    std::vector<Replacement> m_replacements;
};

#endif
