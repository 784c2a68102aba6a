#ifndef LABEL_CHARSET_H
#define LABEL_CHARSET_H

#include <cstdint>
#include <optional>
#include <string>

#include "text/IconvHandle.h"

// The charset that a text's label names (an XML declaration's encoding,
// "gb2312" say), for putting single characters into that text as the
// charset's own bytes: a character reference in a GB2312 text names its
// character by number, and the text holds it as GB2312 bytes like every
// other character of the text.
//
// Only a charset that can stand in such a text is used: a label spelt as
// XML spells encoding names (a letter, then letters, digits, '.', '_' and
// '-'; no iconv options such as "//TRANSLIT"), that iconv knows, that
// keeps ASCII as it is (not UTF-16, UTF-32 or UTF-7) and reads the bytes of
// XML's markup as themselves, without shift states (not an ISO-2022 form). A
// character's bytes must begin above 0x7F and hold no byte that would be
// markup or white space (below 0x21, '"', '&', '\'', '<', '>'), so that a
// byte-for-byte reading takes them for the one character; and they must read
// back as that character.
//
// Owns its two iconv descriptors; one thread at a time. Nothing is printed.
class LabelCharset
{
public:
    explicit LabelCharset(const std::string& label);
    LabelCharset(const LabelCharset&) = delete;
    LabelCharset& operator=(const LabelCharset&) = delete;

    /// @returns true when the label names a charset that can be used.
    bool isUsable() const { return m_bUsable; }

    /// The charset's bytes for a Unicode character (not a surrogate, at
    /// most U+10FFFF). @returns true and the bytes; false, with bytes
    /// unchanged, when the charset cannot be used or has no such character.
    bool bytesOf(uint32_t character, std::string& bytes);

    /// @returns true when the charset can be used and reads the bytes whole,
    /// as whole characters (none cut short at the end, none it lacks).
    bool readsWhole(const std::string& bytes);

private:
    /// @returns true when the charset writes every ASCII character as itself.
    bool keepsAscii();
    /// @returns true when the charset reads the bytes of XML's markup as
    /// themselves and has no shift states.
    bool readsMarkupAsItself();
    /// @returns true and the bytes, as the checks above allow them.
    bool convert(uint32_t character, std::string& bytes);

    // Opened only for a label spelt as an encoding name.
    std::optional<IconvHandle> m_toCharset;
    std::optional<IconvHandle> m_fromCharset;
    bool m_bUsable = false;
};

#endif
