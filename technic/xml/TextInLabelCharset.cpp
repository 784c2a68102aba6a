#include "xml/TextInLabelCharset.h"

#include "text/LabelCharset.h"

bool TextInLabelCharset::build(const char* text, const XmlParseScan::Result& scanned, size_t padding)
{
    m_strText.clear();
    m_replacements.clear();
    LabelCharset charset(scanned.m_strLabel);
    size_t from = 0;
    for (const XmlParseScan::Reference& reference : scanned.m_references) {
        std::string bytes;
        if (!charset.bytesOf(reference.m_nCharacter, bytes))
            return false;
        m_strText.append(text + from, reference.m_nOffset - from);
        m_strText += bytes;
        m_replacements.push_back({reference.m_nOffset, reference.m_nLength, bytes.size()});
        from = reference.m_nOffset + reference.m_nLength;
    }
    m_strText.append(text + from);
    m_strText.append(padding, '\0');
    return true;
}

size_t TextInLabelCharset::originalOffset(size_t offset) const
{
    // What the replacements before the place took out of the text, less
    // what they put in (a reference is always longer than its bytes).
    size_t removed = 0;
    for (const Replacement& replaced : m_replacements) {
        const size_t start = replaced.m_nOffset - removed;
        if (offset <= start)
            break;
        if (offset < start + replaced.m_nBytes)
            return replaced.m_nOffset + replaced.m_nLength;
        removed += replaced.m_nLength - replaced.m_nBytes;
    }
    return offset + removed;
}
