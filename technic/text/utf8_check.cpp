/*
 * Classifies bytes as UTF-8 with one table row per range of lead bytes. utf8SequenceLength checks
 * the second byte against its row's own bounds and later bytes against the continuation range,
 * returning the length or 0. isWellFormedUtf8 steps through a text by those lengths.
 */
#include "text/utf8_check.h"

#include <algorithm>
#include <cstring>

namespace
{
// RFC 3629, section 4: the second byte's range depends on the lead byte, so
// that overlong forms, surrogates and values above U+10FFFF are excluded;
// every later byte is a plain continuation byte.
struct LeadRule
{
    unsigned char m_nFirst;
    unsigned char m_nLast;
    size_t m_nLength;
    unsigned char m_nSecondMin;
    unsigned char m_nSecondMax;
};

constexpr LeadRule LEAD_RULES[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
};

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// Linear scan; a lead byte outside every row gives null, which the caller reports as no sequence.
const LeadRule* ruleOf(unsigned char lead)
{
    for (const LeadRule& rule : LEAD_RULES)
        if (lead >= rule.m_nFirst && lead <= rule.m_nLast)
            return &rule;
    return nullptr;
}
} // namespace

size_t utf8SequenceLength(const char* bytes, size_t available)
{
    if (available == 0)
        return 0;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    if (at[0] < 0x80)
        return 1;
    const LeadRule* rule = ruleOf(at[0]);
    // The available check precedes reading at[1], so a sequence cut off at the end is refused
    // without reading past the given bytes; a three-byte form with two bytes available gives 0.
    if (rule == nullptr || available < rule->m_nLength || at[1] < rule->m_nSecondMin || at[1] > rule->m_nSecondMax)
        return 0;
    for (size_t i = 2; i < rule->m_nLength; ++i)
        if (!isContinuation(at[i]))
            return 0;
    return rule->m_nLength;
}

bool isWellFormedUtf8(const std::string& text)
{
    // A step of 0 would never advance, so any position where no sequence begins ends the scan with
    // false.
    for (size_t at = 0; at < text.size();) {
        const size_t length = utf8SequenceLength(text.data() + at, text.size() - at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

bool startsWithUtf8Bom(const char* text)
{
    // strncmp stops at the text's NUL, so texts shorter than the mark compare unequal without
    // being read past their end.
    return text != nullptr && std::strncmp(text, UTF8_BOM, UTF8_BOM_LENGTH) == 0;
}

bool isAscii(const char* bytes, size_t length)
{
    // An empty range gives true.
    return std::all_of(bytes, bytes + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
