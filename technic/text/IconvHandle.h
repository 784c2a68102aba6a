#ifndef ICONV_HANDLE_H
#define ICONV_HANDLE_H

#include <iconv.h>

#include <string>

// One conversion descriptor of libc's iconv, from one charset to another,
// opened by the constructor and closed by the destructor. The charset names
// go to iconv as they are (it knows "gb2312", "utf-8" and "utf-16" in any
// letter case).
//
// Owns the descriptor; not copyable. A descriptor keeps shift state between
// calls, so one handle is used by one thread at a time; Corvane opens one
// for every conversion. A descriptor that cannot be opened is reported with
// "cd -1" on standard output, and every conversion through it fails.
class IconvHandle
{
public:
    IconvHandle(const char* toCharset, const char* fromCharset);
    ~IconvHandle();
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool isOpen() const { return m_descriptor != INVALID; }

    /// Converts the whole input in one call, which stops at the end of the
    /// input or at the first byte sequence that is invalid in the source or
    /// has no equivalent in the target; nothing is skipped or retried.
    /// @returns 1 when the whole input was converted; 0 when the conversion
    /// stopped early or the descriptor is not open. out receives every byte
    /// converted before the stop (NUL bytes included).
    int convert(const std::string& in, std::string& out);

private:
    static inline const iconv_t INVALID = reinterpret_cast<iconv_t>(-1);

    iconv_t m_descriptor;
};

#endif
