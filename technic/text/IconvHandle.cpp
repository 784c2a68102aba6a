#include "text/IconvHandle.h"

#include <cstdio>
#include <memory>

#include "core/KwNew.h"

namespace
{
// No character of the charsets in use takes more than six bytes in any of
// them, whatever it took in the source (UTF-16 adds its byte-order mark).
constexpr size_t BYTES_PER_INPUT_BYTE = 6;
} // namespace

IconvHandle::IconvHandle(const char* toCharset, const char* fromCharset, OpenReport report)
    : m_descriptor(iconv_open(toCharset, fromCharset))
{
    if (!isOpen() && report == REPORT_OPEN_FAILURE)
        puts("cd -1");
}

IconvHandle::~IconvHandle()
{
    if (isOpen())
        iconv_close(m_descriptor);
}

int IconvHandle::convert(const std::string& in, std::string& out)
{
    out.clear();
    if (!isOpen())
        return 0;
    if (in.empty())
        return 1;
    const size_t capacity = BYTES_PER_INPUT_BYTE * in.size() + 1;
    std::unique_ptr<char[]> buffer(new ("IconvHandle", __LINE__) char[capacity]);
    size_t produced = 0;
    const size_t result = convert(in.data(), in.size(), buffer.get(), capacity, produced);
    out.assign(buffer.get(), produced);
    return result != FAILED ? 1 : 0;
}

size_t IconvHandle::convert(const char* in, size_t inLength, char* out, size_t outLength, size_t& produced)
{
    produced = 0;
    if (!isOpen())
        return FAILED;
    // Each conversion starts from the initial state, whatever an earlier one
    // that stopped part way left.
    iconv(m_descriptor, nullptr, nullptr, nullptr, nullptr);
    char* inCursor = const_cast<char*>(in); // iconv never writes through it
    size_t inLeft = inLength;
    char* outCursor = out;
    size_t outLeft = outLength;
    size_t result = iconv(m_descriptor, &inCursor, &inLeft, &outCursor, &outLeft);
    // After a whole conversion a stateful target (UTF-7, ISO-2022-*) still
    // holds its last bits and must be shifted back to its initial state, or
    // the text is cut short.
    if (result != FAILED && iconv(m_descriptor, nullptr, nullptr, &outCursor, &outLeft) == FAILED)
        result = FAILED;
    produced = outLength - outLeft;
    return result;
}
