#ifndef SIGNAL_SAFE_TEXT_H
#define SIGNAL_SAFE_TEXT_H

#include <cstddef>

// A text built in a fixed buffer of its own, without allocation, locale or
// stdio, so that a signal handler can build its lines. What does not fit is
// cut off; the text is always NUL-terminated. One thread per object.
class SignalSafeText
{
public:
    static constexpr size_t CAPACITY = 1023;

    SignalSafeText() = default;
    SignalSafeText(const SignalSafeText&) = delete;
    SignalSafeText& operator=(const SignalSafeText&) = delete;

    /// Appends a NUL-terminated text; null appends nothing.
    SignalSafeText& add(const char* text);
    /// Appends the value in decimal ("%ld").
    SignalSafeText& addDecimal(long value);
    /// Appends the value in decimal with leading zeros to at least width digits ("%0*lu").
    SignalSafeText& addPadded(unsigned long value, int width);
    /// Appends the value as "%#lX" does: "0" for 0, else "0X" and upper-case hex digits.
    SignalSafeText& addHex(unsigned long value);
    /// Cuts the text to at most length characters.
    void truncate(size_t length);

    const char* c_str() const { return m_szText; }
    size_t size() const { return m_nLength; }

private:
    SignalSafeText& addChar(char c);
    /// Appends the digits of value in the base, most significant first, at least width of them.
    SignalSafeText& addDigits(unsigned long value, unsigned base, int width);

    char m_szText[CAPACITY + 1] = {};
    size_t m_nLength = 0;
};

#endif
