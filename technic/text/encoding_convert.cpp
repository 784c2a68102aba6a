#include "text/encoding_convert.h"

#include "text/IconvHandle.h"

namespace
{
/// @returns how many continuation bytes follow a lead byte, or -1 when the byte cannot lead a sequence.
int continuationsAfter(unsigned char lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 3;
    if (lead >= 0xF8 && lead <= 0xFB)
        return 4;
    if (lead >= 0xFC && lead <= 0xFD)
        return 5;
    return -1;
}

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

int convertBetween(const std::string& in, std::string& out, const std::string& from, const std::string& to)
{
    IconvHandle handle(to.c_str(), from.c_str());
    return handle.convert(in, out);
}
} // namespace

int checkUtf8(const std::string& text)
{
    // Up to the first NUL, as the text would be read through c_str().
    const char* cursor = text.c_str();
    int found = UTF8_ASCII_ONLY;
    while (*cursor != '\0') {
        const unsigned char lead = static_cast<unsigned char>(*cursor);
        ++cursor;
        if (lead < 0x80)
            continue;
        const int continuations = continuationsAfter(lead);
        if (continuations < 0)
            return UTF8_MALFORMED;
        for (int i = 0; i < continuations; ++i, ++cursor) {
            // The closing NUL is no continuation byte, so the scan never passes it.
            if (!isContinuation(static_cast<unsigned char>(*cursor)))
                return UTF8_MALFORMED;
        }
        found = UTF8_MULTIBYTE;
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
    return code == ENCODING_GB2312 ? ENCODING_UTF8 : ENCODING_GB2312;
}

int convertEncoding(const std::string& in, std::string& out, uint32_t from, uint32_t to)
{
    return convertBetween(in, out, getCharsetName(from), getCharsetName(to));
}

size_t roundTripEncoding(const std::string& value, uint32_t code)
{
    std::string there;
    std::string back;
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
    if (checkUtf8(in) != UTF8_MULTIBYTE) {
        out = in;
        return 1;
    }
    return convertBetween(in, out, "utf-8", "gb2312");
}
