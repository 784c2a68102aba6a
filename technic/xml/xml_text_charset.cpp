#include "xml/xml_text_charset.h"

#include <strings.h>

#include "text/encoding_convert.h"
#include "xml/KwXmlDocument.h"

namespace
{
/// A label that names a charset the tool converts from, and that charset.
struct ConvertedLabel
{
    const char* label;
    const char* charset;
};

// GB2312 and the charsets that extend it, each read as itself: CP936 is
// iconv's other name for GBK, EUC-CN the byte form of GB2312.
constexpr ConvertedLabel CONVERTED_LABELS[] = {
    {"gb2312", "gb2312"}, {"euc-cn", "gb2312"}, {"gbk", "gbk"}, {"cp936", "gbk"}, {"gb18030", "gb18030"},
};

/// @returns 0 with the words as the reason.
int fail(std::string& reason, const std::string& words)
{
    reason = words;
    return 0;
}

/// @returns 0 with the words saying that what (the text, its conversion) does not parse, and why.
int notParsed(const std::string& what, const KwXmlDocument& document, std::string& reason)
{
    return fail(reason, what + " does not parse: " + document.ErrorDesc());
}

/// The charset of a text whose first declaration names the label, which is
/// not UTF-8. @returns 1 and the charset, or 0 for a label of a charset that
/// is not converted from over bytes above 0x7F.
int declaredCharset(const char* label, const std::string& text, std::string& charset, std::string& reason)
{
    for (const ConvertedLabel& converted : CONVERTED_LABELS) {
        if (strcasecmp(label, converted.label) == 0) {
            charset = converted.charset;
            return 1;
        }
    }
    // Bytes of another charset (ISO-8859-1, EUC-KR) may be GB2312 bytes of
    // other characters: taken for GB2312 they would be converted into
    // those. ASCII is the same in all of them.
    if (checkUtf8(text) != UTF8_ASCII_ONLY)
        return fail(reason, std::string("it declares the charset \"") + label +
                                "\", which is not converted from, and holds bytes above 0x7F");
    charset = getCharsetName(ENCODING_GB2312);
    return 1;
}

/// The text with its first declaration naming the charset of code, printed as
/// the layer prints documents (a text without declaration stays as it is).
/// @returns 1, or 0 when it does not parse as that code's text, or when the
/// print would not hold all that the text says
/// (KwXmlDocument::CanBePrintedAsRead).
int relabel(const std::string& text, uint32_t code, std::string& out, std::string& reason)
{
    // The whole text, NUL bytes and all: bytes after a NUL that the parse
    // leaves out must keep it from being printed in the text's place.
    const std::string charset = getCharsetName(code);
    const std::string converted = "its conversion to " + charset;
    KwXmlDocument document;
    if (!document.LoadMem(text, KwXmlDocument::EncodingOfCode(code)))
        return notParsed(converted, document, reason);
    TiXmlDeclaration* declaration = document.FirstDeclaration();
    if (declaration == nullptr) {
        out = text;
        return 1;
    }
    if (!document.CanBePrintedAsRead())
        return fail(reason, converted + " would not be printed as read: " + document.MisreadReason());
    KwXmlDocument::SetEncoding(*declaration, charset.c_str());
    return document.PrintToString(out) != 0 ? 1 : fail(reason, converted + " could not be printed");
}

/// Why a conversion from the charset named from to that of code to stopped.
/// @returns 0.
int conversionStopped(const std::string& text, const std::string& from, uint32_t to, std::string& reason)
{
    // UTF-8 has every character: a text that does not convert to it whole
    // holds bytes that its charset does not read.
    std::string utf8;
    if (convertFromCharset(text, utf8, from, ENCODING_UTF8) == 0)
        return fail(reason, "its conversion stopped at bytes that " + from + ", its charset, does not read");
    return fail(reason, "its conversion stopped at a character that " + getCharsetName(to) +
                            ", the charset it is held in, lacks");
}

/// Whether a text in the charset goes through UTF-8 on its way to the
/// charset of code. iconv's own GBK-to-GB2312 conversion copies every byte
/// pair that GB2312 has, whatever character each names there: GBK's U+00B7
/// (A1 A4) would become GB2312's U+30FB. And parsed as legacy bytes under its
/// old label, a converted text would hold a character reference as the bytes
/// of its old charset (&#xB7; as A1 A4 again). Through UTF-8, every character
/// and every reference in a value keeps its character, or stops the
/// conversion when GB2312 lacks it.
bool goesThroughUtf8(const std::string& charset, uint32_t code)
{
    return code != ENCODING_UTF8 && charset != getCharsetName(ENCODING_UTF8) &&
           charset != getCharsetName(ENCODING_GB2312);
}
} // namespace

int detectXmlTextCharset(const std::string& text, std::string& charset, std::string& reason)
{
    KwXmlDocument document;
    if (!document.LoadMem(text, TIXML_ENCODING_UNKNOWN))
        return notParsed("it", document, reason);
    switch (document.GetEncoding()) {
    case KwXmlDocument::DETECTED_UTF8:
        charset = getCharsetName(ENCODING_UTF8);
        return 1;
    case KwXmlDocument::DETECTED_NONE:
        // Nothing names the charset: UTF-8 bytes are taken for what they
        // are, or a text such as "café" would turn into other characters.
        charset = getCharsetName(checkUtf8(text) == UTF8_MULTIBYTE ? ENCODING_UTF8 : ENCODING_GB2312);
        return 1;
    default:
        return declaredCharset(document.FirstDeclaration()->Encoding(), text, charset, reason);
    }
}

int convertXmlText(const std::string& text, const std::string& from, uint32_t to, std::string& out,
                   std::string& reason)
{
    std::string converted;
    if (convertFromCharset(text, converted, from, to) == 0)
        return conversionStopped(text, from, to, reason);
    return relabel(converted, to, out, reason);
}

int xmlTextForLoad(const std::string& text, uint32_t code, std::string& out, std::string& reason)
{
    std::string charset;
    if (detectXmlTextCharset(text, charset, reason) == 0)
        return 0;
    if (charset == getCharsetName(code)) {
        out = text;
        return 1;
    }
    if (!goesThroughUtf8(charset, code))
        return convertXmlText(text, charset, code, out, reason);
    std::string utf8;
    if (convertXmlText(text, charset, ENCODING_UTF8, utf8, reason) == 0)
        return 0;
    return convertXmlText(utf8, getCharsetName(ENCODING_UTF8), code, out, reason);
}

int xmlTextForSave(const std::string& printed, uint32_t code, std::string& out)
{
    if (code == ENCODING_UTF8) {
        out = printed;
        return 1;
    }
    std::string reason;
    return convertXmlText(printed, getCharsetName(ENCODING_GB2312), ENCODING_UTF8, out, reason);
}
