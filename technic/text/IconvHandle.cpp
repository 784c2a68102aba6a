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

IconvHandle::IconvHandle(const char* toCharset, const char* fromCharset) : m_descriptor(iconv_open(toCharset, fromCharset))
{
    if (!isOpen())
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
    std::unique_ptr<char[]> buffer(new ("IconvHandle", 35) char[capacity]);
    char* inCursor = const_cast<char*>(in.data()); // iconv never writes through it
    size_t inLeft = in.size();
    char* outCursor = buffer.get();
    size_t outLeft = capacity;
    const size_t result = iconv(m_descriptor, &inCursor, &inLeft, &outCursor, &outLeft);
    out.assign(buffer.get(), capacity - outLeft);
    return result != static_cast<size_t>(-1) && inLeft == 0 ? 1 : 0;
}
