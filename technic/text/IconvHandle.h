#ifndef ICONV_HANDLE_H
#define ICONV_HANDLE_H

#include <iconv.h>

#include <cstddef>
#include <string>

// One conversion descriptor of libc's iconv, from one charset to another,
// opened by the constructor and closed by the destructor. The charset names
// go to iconv as they are (it knows "gb2312", "utf-8" and "utf-16" in any
// letter case).
//
// Owns the descriptor; not copyable. Each conversion starts from the
// initial shift state; a descriptor is still used by one thread at a time.
// Corvane's conversions and the string helpers (string_util.h) open one for
// every conversion. A descriptor that cannot be opened is reported with "cd -1" on
// standard output (the string helpers open theirs silently), and every
// conversion through it fails.
class IconvHandle
{
public:
    /// What an open that fails prints.
    enum OpenReport
    {
        REPORT_OPEN_FAILURE, ///< "cd -1"
        SILENT_OPEN_FAILURE  ///< nothing
    };

    /// The charset names must not be null.
    IconvHandle(const char* toCharset, const char* fromCharset, OpenReport report = REPORT_OPEN_FAILURE);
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

    /// iconv's result for a conversion that failed or could not run.
    static constexpr size_t FAILED = static_cast<size_t>(-1);

    /// Converts the inLength bytes at in into the outLength bytes at out in
    /// one call, as convert does, then writes the closing shift sequence of a
    /// stateful target (UTF-7, ISO-2022-*), without which its text would be
    /// cut short. in and out must not be null. produced receives the number
    /// of bytes written, also when the conversion fails part way.
    /// @returns iconv's result: the number of irreversible conversions, or
    /// FAILED (a sequence invalid in the source or without an equivalent in
    /// the target, an incomplete sequence at the end, no room for the
    /// output, or a descriptor that is not open).
    size_t convert(const char* in, size_t inLength, char* out, size_t outLength, size_t& produced);

private:
    static inline const iconv_t INVALID = reinterpret_cast<iconv_t>(-1);

    iconv_t m_descriptor;
};

#endif
