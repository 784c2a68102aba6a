#include "xml/TextInLabelCharset.h"

#include <algorithm>

#include "text/utf8_check.h"

TextInLabelCharset::TextInLabelCharset(const std::string& label) : m_charset(label) {}

TextInLabelCharset::Outcome TextInLabelCharset::build(const char* text, const XmlParseScan::Result& scanned,
                                                      size_t padding)
{
    m_strText.clear();
    m_replacements.clear();
    if (!m_charset.isUsable())
        return Outcome::NO_CHARSET;
    size_t from = 0;
    for (const XmlParseScan::Reference& reference : scanned.m_references) {
        std::string bytes;
        if (!m_charset.bytesOf(reference.m_nCharacter, bytes))
            return Outcome::LACKS_CHARACTER;
        m_strText.append(text + from, reference.m_nOffset - from);
        m_strText += bytes;
        m_replacements.push_back({reference.m_nOffset, reference.m_nLength, bytes.size()});
        from = reference.m_nOffset + reference.m_nLength;
    }
    for (const XmlParseScan::Span& holder : scanned.m_holders) {
        if (!readsAroundReferences(text, holder, scanned.m_references))
            return Outcome::JOINS_NEIGHBOURS;
    }
    m_strText.append(text + from);
    m_strText.append(padding, '\0');
    return Outcome::BUILT;
}

bool TextInLabelCharset::readsAroundReferences(const char* text, const XmlParseScan::Span& holder,
                                               const std::vector<XmlParseScan::Reference>& references)
{
    // A stateless charset reads a text piece after piece as it reads it
    // whole, once each piece ends with a whole character. The pieces between
    // the references (and their bytes, which read as their character alone)
    // make the holder: "\xD6&#x4E2D;" in GB2312 begins with a piece that
    // ends inside a character, which D6 D0 would complete as another one.
    const size_t end = holder.m_nOffset + holder.m_nLength;
    auto reference = std::lower_bound(
        references.begin(), references.end(), holder.m_nOffset,
        [](const XmlParseScan::Reference& listed, size_t offset) { return listed.m_nOffset < offset; });
    size_t from = holder.m_nOffset;
    for (; reference != references.end() && reference->m_nOffset < end; ++reference) {
        if (!readsWhole(text + from, reference->m_nOffset - from))
            return false;
        from = reference->m_nOffset + reference->m_nLength;
    }
    return readsWhole(text + from, end - from);
}

bool TextInLabelCharset::cdataEndsAtCharacters(const char* text, const XmlParseScan::Result& scanned)
{
    if (!m_charset.isUsable())
        return true; // no charset tells where its characters end
    for (const XmlParseScan::Span& section : scanned.m_cdata) {
        if (!readsWhole(text + section.m_nOffset, section.m_nLength))
            return false;
    }
    return true;
}

bool TextInLabelCharset::readsWhole(const char* bytes, size_t length)
{
    // A usable charset keeps ASCII as it is.
    return isAscii(bytes, length) || m_charset.readsWhole(std::string(bytes, length));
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
