#include "text/string_util.h"

#include <climits>
#include <cstring>
#include <memory>

#include "core/KwNew.h"
#include "text/IconvHandle.h"

static_assert(sizeof(wchar_t) == 4, "wchar_t holds one UCS-4 code point on the camera and on the host");

namespace
{
// One whole conversion through a descriptor of its own, opened silently.
// produced gets the number of bytes written to out, also when the
// conversion fails part way.
int convertOnce(const char* fromCharset, const char* toCharset, const char* in, size_t inLen, char* out,
                size_t outLen, size_t& produced)
{
    produced = 0;
    // iconv would take a null input as a request to reset its state.
    if (fromCharset == nullptr || toCharset == nullptr || in == nullptr || out == nullptr)
        return -1;
    IconvHandle handle(toCharset, fromCharset, IconvHandle::SILENT_OPEN_FAILURE);
    const size_t result = handle.convert(in, inLen, out, outLen, produced);
    if (result == IconvHandle::FAILED)
        return -1;
    return result > INT_MAX ? INT_MAX : static_cast<int>(result);
}

const char* bytesOf(const std::wstring& text)
{
    return reinterpret_cast<const char*>(text.data());
}

// Converts a narrow text into wide characters; a buffer of one wide
// character per input byte and one more always has room.
int toWide(const char* fromCharset, const std::string& in, std::wstring& out, bool keepPrefixOnFailure, int line)
{
    const size_t capacity = in.size() + 1;
    std::unique_ptr<wchar_t[]> buffer(new ("string_util", line) wchar_t[capacity]());
    size_t produced = 0;
    const int result = convertOnce(fromCharset, CHARSET_WCHAR, in.data(), in.size(),
                                   reinterpret_cast<char*>(buffer.get()), capacity * sizeof(wchar_t), produced);
    if (result < 0 && !keepPrefixOnFailure)
        out.clear();
    else
        out.assign(buffer.get(), produced / sizeof(wchar_t));
    return result;
}

// Converts characters into a narrow text. Four bytes a character and four
// more hold any code point in UTF-8, UTF-16 or UTF-32, with a byte-order mark.
int toNarrow(const char* fromCharset, const char* in, size_t inBytes, size_t characters, const char* toCharset,
             std::string& out, int line)
{
    const size_t capacity = (characters + 1) * 4;
    std::unique_ptr<char[]> buffer(new ("string_util", line) char[capacity]());
    size_t produced = 0;
    const int result = convertOnce(fromCharset, toCharset, in, inBytes, buffer.get(), capacity, produced);
    if (result < 0)
        out.clear();
    else
        out.assign(buffer.get(), produced);
    return result;
}
} // namespace

int convertCharset(const char* fromCharset, const char* in, size_t inLen, const char* toCharset, char* out,
                   size_t outLen)
{
    if (out != nullptr)
        memset(out, 0, outLen);
    size_t produced = 0;
    return convertOnce(fromCharset, toCharset, in, inLen, out, outLen, produced);
}

int utf8ToWchar(const char* in, size_t inLen, char* out, size_t outLen)
{
    size_t produced = 0;
    return convertOnce(CHARSET_UTF8, CHARSET_WCHAR, in, inLen, out, outLen, produced);
}

int wcharToUtf8(const char* in, size_t inLen, char* out, size_t outLen)
{
    size_t produced = 0;
    return convertOnce(CHARSET_WCHAR, CHARSET_UTF8, in, inLen, out, outLen, produced);
}

int wcharToCharset(const char* charset, const char* in, size_t inLen, char* out, size_t outLen)
{
    size_t produced = 0;
    return convertOnce(CHARSET_WCHAR, charset, in, inLen, out, outLen, produced);
}

int charsetToWchar(const char* charset, const char* in, size_t inLen, char* out, size_t outLen)
{
    size_t produced = 0;
    return convertOnce(charset, CHARSET_WCHAR, in, inLen, out, outLen, produced);
}

int utf8ToWstring(const std::string& in, std::wstring& out)
{
    return toWide(CHARSET_UTF8, in, out, false, 163);
}

int charsetToWstring(const char* charset, const std::string& in, std::wstring& out)
{
    return toWide(charset, in, out, true, 43);
}

int convertString(const std::string& fromCharset, const std::string& in, const std::string& toCharset,
                  std::string& out)
{
    return toNarrow(fromCharset.c_str(), in.data(), in.size(), in.size(), toCharset.c_str(), out, 206);
}

int wstringToUtf8(const std::wstring& in, std::string& out)
{
    return toNarrow(CHARSET_WCHAR, bytesOf(in), in.size() * sizeof(wchar_t), in.size(), CHARSET_UTF8, out, 125);
}

int wstringToCharset(const char* charset, const std::wstring& in, std::string& out)
{
    return toNarrow(CHARSET_WCHAR, bytesOf(in), in.size() * sizeof(wchar_t), in.size(), charset, out, 83);
}

std::string emptyString()
{
    return std::string();
}
