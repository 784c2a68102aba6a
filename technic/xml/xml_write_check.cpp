#include "xml/xml_write_check.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>

namespace
{
constexpr uint32_t LAST_CHARACTER = 0x10FFFF;

// XML 1.0, production Char.
bool isXmlCharacter(uint32_t value)
{
    if (value < 0x20)
        return value == '\t' || value == '\n' || value == '\r';
    return (value < 0xD800 || value > 0xDFFF) && value != 0xFFFE && value != 0xFFFF && value <= LAST_CHARACTER;
}

int digitValue(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/// Reads the character reference whose "&#" is at text[at].
/// @returns false when there is one and it names no XML character.
bool referenceIsAllowed(const std::string& text, size_t at)
{
    size_t cursor = at + 2;
    const int base = cursor < text.size() && text[cursor] == 'x' ? 16 : 10;
    if (base == 16)
        ++cursor;
    uint32_t value = 0;
    size_t digits = 0;
    for (int digit; cursor < text.size() && (digit = digitValue(text[cursor], base)) >= 0; ++cursor, ++digits) {
        // Past the last character the value stays too large, without overflowing.
        if (value <= LAST_CHARACTER)
            value = value * base + digit;
    }
    const bool isReference = digits > 0 && cursor < text.size() && text[cursor] == ';';
    return !isReference || isXmlCharacter(value);
}

class DeclarationCheck : public TiXmlVisitor
{
public:
    bool Visit(const TiXmlDeclaration& declaration) override
    {
        const bool empty = std::strlen(declaration.Version()) == 0 && std::strlen(declaration.Encoding()) == 0 &&
                           std::strlen(declaration.Standalone()) == 0;
        const bool topLevel = declaration.Parent() != nullptr && declaration.Parent()->ToDocument() != nullptr;
        ++m_nCount;
        if (empty || !topLevel || m_nCount > 1)
            m_bWritable = false;
        return m_bWritable;
    }
    bool writable() const { return m_bWritable; }

private:
    int m_nCount = 0;
    bool m_bWritable = true;
};
} // namespace

bool holdsOnlyXmlCharacters(const std::string& printed, bool utf8)
{
    for (size_t at = 0; at < printed.size(); ++at) {
        const auto byte = static_cast<unsigned char>(printed[at]);
        if (byte < 0x20 && !isXmlCharacter(byte))
            return false;
        if (byte == '&' && printed.compare(at, 2, "&#") == 0 && !referenceIsAllowed(printed, at))
            return false;
    }
    // U+FFFE and U+FFFF are well-formed UTF-8 but no XML characters.
    return !utf8 || (printed.find("\xEF\xBF\xBE") == std::string::npos && printed.find("\xEF\xBF\xBF") == std::string::npos);
}

bool declarationsCanBeWritten(const TiXmlDocument& document)
{
    DeclarationCheck check;
    document.Accept(&check);
    return check.writable();
}
