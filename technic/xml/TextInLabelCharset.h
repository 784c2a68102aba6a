#ifndef TEXT_IN_LABEL_CHARSET_H
#define TEXT_IN_LABEL_CHARSET_H

#include <cstddef>
#include <string>
#include <vector>

#include "xml/XmlParseScan.h"

// A text with the character references that a scan listed (those above
// 0x7F that a reading which is not UTF-8 would cut to one byte) put in as
// the bytes that the charset of the text's label gives their characters
// (LabelCharset), for that reading to hold them as the characters they name:
// KwXmlDocument's reading rule.
//
// Owns the new text; one thread at a time.
class TextInLabelCharset
{
public:
    /// Builds the text from the scanned text (as the scan read it) and its
    /// scan, with padding NUL bytes after it.
    /// @returns true; false when the label names no charset that can hold
    /// every one of the characters.
    bool build(const char* text, const XmlParseScan::Result& scanned, size_t padding);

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

    std::string m_strText;
    std::vector<Replacement> m_replacements;
};

#endif
