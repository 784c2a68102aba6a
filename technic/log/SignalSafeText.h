#ifndef SIGNAL_SAFE_TEXT_H
#define SIGNAL_SAFE_TEXT_H

#include <climits>
#include <cstddef>

// A text built in a fixed buffer of its own, without allocation, locale or
// stdio, so that a signal handler can build its lines and file names. What
// does not fit is cut off, and the text remembers that it was cut (a cut file
// name must never be used); the text is always NUL-terminated. One thread per
// object.
template <size_t Capacity>
class BasicSignalSafeText
{
public:
    static constexpr size_t CAPACITY = Capacity;

    BasicSignalSafeText() = default;
    BasicSignalSafeText(const BasicSignalSafeText&) = delete;
    BasicSignalSafeText& operator=(const BasicSignalSafeText&) = delete;

    /// Appends a NUL-terminated text; null appends nothing.
    BasicSignalSafeText& add(const char* text);
    /// Appends at most length characters of the text (fewer when a NUL comes first).
    BasicSignalSafeText& addPrefix(const char* text, size_t length);
    /// Appends the value in decimal ("%ld").
    BasicSignalSafeText& addDecimal(long value);
    /// Appends the value in decimal with leading zeros to at least width digits ("%0*lu").
    BasicSignalSafeText& addPadded(unsigned long value, int width);
    /// Appends the value as "%#lX" does: "0" for 0, else "0X" and upper-case hex digits.
    BasicSignalSafeText& addHex(unsigned long value);
    /// Cuts the text to at most length characters.
    void truncate(size_t length);

    const char* c_str() const { return m_szText; }
    size_t size() const { return m_nLength; }
    /// @returns true when something added did not fit (truncate does not count).
    bool isCut() const { return m_bCut; }

private:
    BasicSignalSafeText& addChar(char c);
    /// Appends the digits of value in the base, most significant first, at least width of them.
    BasicSignalSafeText& addDigits(unsigned long value, unsigned base, int width);

    char m_szText[Capacity + 1] = {};
    size_t m_nLength = 0;
    bool m_bCut = false;
};

// Lines and texts of the signal handler.
using SignalSafeText = BasicSignalSafeText<1023>;
// File names: whatever the system takes as a path.
using SignalSafePath = BasicSignalSafeText<PATH_MAX - 1>;

extern template class BasicSignalSafeText<1023>;
extern template class BasicSignalSafeText<PATH_MAX - 1>;

#endif
