/*
 * Maps encoding codes to iconv charset names and runs each conversion through a fresh IconvHandle
 * in convertBetween, so calls share no descriptor. checkUtf8 sorts a text into ASCII, multi-byte
 * UTF-8 or malformed, and toUtf8 and toGb2312 copy any text whose verdict shows it needs no
 * conversion.
 */
#include "text/encoding_convert.h"

#include <algorithm>
#include <cstring>

#include "text/IconvHandle.h"
#include "text/utf8_check.h"

namespace
{
int convertBetween(const std::string& in, std::string& out, const std::string& from, const std::string& to)
{
    IconvHandle handle(to.c_str(), from.c_str());
    return handle.convert(in, out);
}
} // namespace

int checkUtf8(const std::string& text)
{
    // Up to the first NUL, as the text would be read through c_str().
    const size_t end = std::min(text.size(), std::strlen(text.c_str()));
    int found = UTF8_ASCII_ONLY;
    for (size_t at = 0; at < end;) {
        // A length of 0 ends the scan as malformed, which includes a sequence cut short by end;
        // any length above 1 marks multi-byte text.
        const size_t length = utf8SequenceLength(text.data() + at, end - at);
        if (length == 0)
            return UTF8_MALFORMED;
        if (length > 1)
            found = UTF8_MULTIBYTE;
        at += length;
    }
    return found;
}

std::string getCharsetName(uint32_t code)
{
    if (code == ENCODING_UTF8)
        return "utf-8";
    if (code == ENCODING_UTF16)
        return "utf-16";
    return "gb2312";
}

uint32_t otherEncoding(uint32_t code)
{
    // GB2312 (0) goes to UTF-8 (1); UTF-8 and UTF-16 (3) both go to GB2312.
    return code == ENCODING_GB2312 ? ENCODING_UTF8 : ENCODING_GB2312;
}

int convertEncoding(const std::string& in, std::string& out, uint32_t from, uint32_t to)
{
    return convertFromCharset(in, out, getCharsetName(from), to);
}

int convertFromCharset(const std::string& in, std::string& out, const std::string& from, uint32_t to)
{
    return convertBetween(in, out, from, getCharsetName(to));
}

size_t roundTripEncoding(const std::string& value, uint32_t code)
{
    std::string there;
    std::string back;
    // Results are ignored: a stopped conversion keeps its converted part, so back.size() measures
    // the prefix that survives both ways.
    convertEncoding(value, there, code, otherEncoding(code));
    convertEncoding(there, back, otherEncoding(code), code);
    return back.size();
}

int toUtf8(const std::string& in, std::string& out)
{
    if (checkUtf8(in) != UTF8_MALFORMED) {
        out = in;
        return 1;
    }
    return convertBetween(in, out, "gb2312", "utf-8");
}

int toGb2312(const std::string& in, std::string& out)
{
    // Only UTF8_MULTIBYTE is converted; ASCII and malformed text are copied unchanged.
    if (checkUtf8(in) != UTF8_MULTIBYTE) {
        out = in;
        return 1;
    }
    return convertBetween(in, out, "utf-8", "gb2312");
}
