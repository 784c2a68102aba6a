/*
 * Checks that a printed configuration text and a document's declarations keep to what XML 1.0
 * allows. holdsOnlyXmlCharacters makes one pass over the printed bytes, refusing raw control bytes
 * and character references that name no XML character, then searches a UTF-8 text for the two
 * noncharacters. declarationsCanBeWritten walks the document with a visitor that counts
 * declarations and refuses empty, nested or repeated ones.
 */
#include "xml/xml_write_check.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstring>

#include "xml/KwXmlDocument.h"
#include "xml/xml_character_reference.h"

namespace
{
// XML 1.0, production Char.
bool isXmlCharacter(uint32_t value)
{
    if (value < 0x20)
        return value == '\t' || value == '\n' || value == '\r';
    // namesCharacter already refuses 0, surrogates and values above U+10FFFF, so only U+FFFE and
    // U+FFFF are left to refuse here.
    return namesCharacter(value) && value != 0xFFFE && value != 0xFFFF;
}

/// @returns false when a character reference stands at text[at] and names no XML character.
bool referenceIsAllowed(const std::string& text, size_t at)
{
    CharacterReference reference;
    // Only a reference spelt whole is judged: "&#x1B;" is refused, while an '&' that begins no
    // reference, or a run that the library reads differently, passes this check.
    return !readCharacterReference(text.c_str() + at, reference) || !reference.m_bSpeltWhole ||
           isXmlCharacter(reference.m_nCharacter);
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
        // Returning false stops the walk at the first refused declaration, and m_bWritable never
        // turns true again.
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
        // Bytes at 0x20 and above are judged only through references and the UTF-8 search below.
        if (byte < 0x20 && !isXmlCharacter(byte))
            return false;
        if (byte == '&' && !referenceIsAllowed(printed, at))
            return false;
    }
    // U+FFFE and U+FFFF are well-formed UTF-8 but no XML characters.
    return !utf8 ||
           (printed.find("\xEF\xBF\xBE") == std::string::npos && printed.find("\xEF\xBF\xBF") == std::string::npos);
}

bool declarationsCanBeWritten(const KwXmlDocument& document)
{
    DeclarationCheck check;
    document.Accept(&check);
    return check.writable();
}
