/*
 * Appends text into the object's fixed buffer one character at a time through add, which stops at
 * CAPACITY and rewrites the terminating NUL after every append.
 */
#include "SignalSafeText.h"

SignalSafeText& SignalSafeText::add(const char* text)
{
    if (text == nullptr)
        return *this;
    while (*text != '\0' && m_nLength < CAPACITY)
        m_szText[m_nLength++] = *text++;
    // The buffer has CAPACITY + 1 bytes, so index CAPACITY still takes the NUL when the text is
    // full.
    m_szText[m_nLength] = '\0';
    return *this;
}

SignalSafeText& SignalSafeText::addChar(char c)
{
    const char text[2] = {c, '\0'};
    return add(text);
}

SignalSafeText& SignalSafeText::addDecimal(long value)
{
    if (value < 0) {
        addChar('-');
        // Negated in unsigned arithmetic, so that LONG_MIN is exact too.
        return addDigits(0ul - static_cast<unsigned long>(value), 10, 1);
    }
    return addDigits(static_cast<unsigned long>(value), 10, 1);
}

SignalSafeText& SignalSafeText::addPadded(unsigned long value, int width)
{
    return addDigits(value, 10, width);
}

SignalSafeText& SignalSafeText::addHex(unsigned long value)
{
    // 0 gets no prefix, as %#lX prints it.
    if (value == 0)
        return addChar('0');
    add("0X");
    return addDigits(value, 16, 1);
}

SignalSafeText& SignalSafeText::addDigits(unsigned long value, unsigned base, int width)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    // Enough for a 64-bit value in base 10 or 16, and for any width asked here.
    char reversed[32];
    int count = 0;
    // A do-while, so a value of 0 still yields one digit; addPadded(7, 2) stores "7", pads a "0"
    // and emits "07"; widths past 32 are capped at 32.
    do {
        reversed[count++] = DIGITS[value % base];
        value /= base;
    } while (value != 0 && count < static_cast<int>(sizeof reversed));
    while (count < width && count < static_cast<int>(sizeof reversed))
        reversed[count++] = '0';
    while (count > 0)
        addChar(reversed[--count]);
    return *this;
}

void SignalSafeText::truncate(size_t length)
{
    if (length < m_nLength) {
        m_nLength = length;
        m_szText[m_nLength] = '\0';
    }
}
