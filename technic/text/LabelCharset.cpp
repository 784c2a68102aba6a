#include "text/LabelCharset.h"

#include <cctype>

namespace
{
// Characters are handed to iconv as four bytes of UTF-32 without byte-order mark.
constexpr const char* CHARACTERS = "UTF-32LE";

std::string utf32Of(uint32_t character)
{
    std::string bytes(4, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(character & 0xFF);
        character >>= 8;
    }
    return bytes;
}

/// The ASCII text as UTF-32.
std::string utf32Of(const std::string& ascii)
{
    std::string characters;
    for (const char c : ascii)
        characters += utf32Of(static_cast<unsigned char>(c));
    return characters;
}

// XML's EncName: [A-Za-z] ([A-Za-z0-9._] | '-')*.
bool isEncodingName(const std::string& label)
{
    if (label.empty() || !std::isalpha(static_cast<unsigned char>(label[0])))
        return false;
    for (const char c : label) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || !(std::isalnum(byte) || c == '.' || c == '_' || c == '-'))
            return false;
    }
    return true;
}

bool isMarkupOrSpace(unsigned char byte)
{
    return byte < 0x21 || byte == '"' || byte == '&' || byte == '\'' || byte == '<' || byte == '>';
}

// A character's bytes that a byte-for-byte reading takes for it and nothing else.
bool standsAlone(const std::string& bytes)
{
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) < 0x80)
        return false;
    for (const char c : bytes)
        if (isMarkupOrSpace(static_cast<unsigned char>(c)))
            return false;
    return true;
}
} // namespace

LabelCharset::LabelCharset(const std::string& label)
{
    if (!isEncodingName(label))
        return;
    m_toCharset.emplace(label.c_str(), CHARACTERS, IconvHandle::SILENT_OPEN_FAILURE);
    m_fromCharset.emplace(CHARACTERS, label.c_str(), IconvHandle::SILENT_OPEN_FAILURE);
    if (!m_toCharset->isOpen() || !m_fromCharset->isOpen())
        return;
    m_bUsable = keepsAscii() && readsMarkupAsItself();
}

bool LabelCharset::keepsAscii()
{
    // Every ASCII character a text may hold is written as its own byte.
    std::string ascii = "\t\n\r";
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    std::string converted;
    return m_toCharset->convert(utf32Of(ascii), converted) == 1 && converted == ascii;
}

bool LabelCharset::readsMarkupAsItself()
{
    // The bytes of XML's markup and names are read as themselves, and so
    // are SO, SI and an escape sequence, which a stateful charset
    // (ISO-2022-JP, ISO-2022-KR) reads as shifts. Other ASCII bytes may be a
    // charset's own characters: 5C is U+00A5 in Shift_JIS, and stands only
    // in values, held as it stands.
    std::string markup = "\t\n\r <>&;#\"'=/?!-[]._:";
    for (char c = '0'; c <= '9'; ++c)
        markup += c;
    for (char c = 'A'; c <= 'Z'; ++c) {
        markup += c;
        markup += static_cast<char>(c - 'A' + 'a');
    }
    markup += "\x0E\x0F\x1B$B";
    std::string characters;
    return m_fromCharset->convert(markup, characters) == 1 && characters == utf32Of(markup);
}

bool LabelCharset::bytesOf(uint32_t character, std::string& bytes)
{
    return m_bUsable && convert(character, bytes);
}

bool LabelCharset::convert(uint32_t character, std::string& bytes)
{
    const std::string in = utf32Of(character);
    std::string converted;
    std::string back;
    if (m_toCharset->convert(in, converted) == 0 || !standsAlone(converted))
        return false;
    if (m_fromCharset->convert(converted, back) == 0 || back != in)
        return false;
    bytes = converted;
    return true;
}

bool LabelCharset::readsWhole(const std::string& bytes)
{
    std::string characters;
    return m_bUsable && m_fromCharset->convert(bytes, characters) == 1;
}
