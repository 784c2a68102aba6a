#include "xml/xml_text_charset.h"

#include <strings.h>

#include "text/encoding_convert.h"
#include "xml/KwXmlDocument.h"

namespace
{
/// The text with its first declaration naming the charset of code, printed as
/// the layer prints documents (a text without declaration stays as it is).
/// @returns 1, or 0 when it does not parse as that code's text, or when the
/// print would not hold all that the text says
/// (KwXmlDocument::CanBePrintedAsRead).
int relabel(const std::string& text, uint32_t code, std::string& out)
{
    // The whole text, NUL bytes and all: bytes after a NUL that the parse
    // leaves out must keep it from being printed in the text's place.
    KwXmlDocument document;
    if (!document.LoadMem(text, KwXmlDocument::EncodingOfCode(code)))
        return 0;
    TiXmlDeclaration* declaration = document.FirstDeclaration();
    if (declaration == nullptr) {
        out = text;
        return 1;
    }
    if (!document.CanBePrintedAsRead())
        return 0;
    KwXmlDocument::SetEncoding(*declaration, getCharsetName(code).c_str());
    return document.PrintToString(out);
}

/// Whether a text labelled with this charset reads as GB2312 wherever GB2312
/// reads it at all: GB2312 itself and the charsets that extend it.
bool extendsGb2312(const char* label)
{
    for (const char* charset : {"gb2312", "euc-cn", "gbk", "cp936", "gb18030"})
        if (strcasecmp(label, charset) == 0)
            return true;
    return false;
}
} // namespace

int detectXmlTextEncoding(const std::string& text, uint32_t& code)
{
    KwXmlDocument document;
    if (!document.LoadMem(text, TIXML_ENCODING_UNKNOWN))
        return 0;
    switch (document.GetEncoding()) {
    case KwXmlDocument::DETECTED_UTF8:
        code = ENCODING_UTF8;
        break;
    case KwXmlDocument::DETECTED_NONE:
        // Nothing names the charset: UTF-8 bytes are taken for what they
        // are, or a text such as "café" would turn into other characters.
        code = checkUtf8(text) == UTF8_MULTIBYTE ? ENCODING_UTF8 : ENCODING_GB2312;
        break;
    default:
        // Bytes of another charset (ISO-8859-1, EUC-KR) may be GB2312 bytes
        // of other characters: taken for GB2312 they would be converted into
        // those. ASCII is the same in all of them.
        if (!extendsGb2312(document.FirstDeclaration()->Encoding()) && checkUtf8(text) != UTF8_ASCII_ONLY)
            return 0;
        code = ENCODING_GB2312;
        break;
    }
    return 1;
}

int convertXmlText(const std::string& text, uint32_t from, uint32_t to, std::string& out)
{
    std::string converted;
    if (convertEncoding(text, converted, from, to) == 0)
        return 0;
    return relabel(converted, to, out);
}

int xmlTextForLoad(const std::string& text, uint32_t code, std::string& out)
{
    uint32_t found = ENCODING_GB2312;
    if (detectXmlTextEncoding(text, found) == 0)
        return 0;
    if (found == code) {
        out = text;
        return 1;
    }
    return convertXmlText(text, found, code, out);
}

int xmlTextForSave(const std::string& printed, uint32_t code, std::string& out)
{
    if (code == ENCODING_UTF8) {
        out = printed;
        return 1;
    }
    return convertXmlText(printed, ENCODING_GB2312, ENCODING_UTF8, out);
}
