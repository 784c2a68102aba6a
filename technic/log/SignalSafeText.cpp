/*
 * Implements the appending methods of the fixed-capacity text. Every append ends in addPrefix,
 * which copies one character at a time until the length, a NUL or the capacity stops it. It sets
 * the cut flag only when the capacity stops it, and it writes the terminating NUL again after each
 * copy. Numbers are built as digits in a local array, least significant first, and then appended
 * in reverse through addChar. A number that does not fit is therefore cut like any other text.
 */
#include "log/SignalSafeText.h"

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::add(const char* text)
{
    // Minus one cast to size_t is the largest size_t, so only a NUL or the capacity ends the copy.
    return addPrefix(text, static_cast<size_t>(-1));
}

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::addPrefix(const char* text, size_t length)
{
    if (text == nullptr)
        return *this;
    for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
        // The check comes before the write, so the length never passes Capacity; slot Capacity is
        // kept for the terminator, since the buffer holds Capacity + 1.
        if (m_nLength == Capacity) {
            m_bCut = true;
            break;
        }
        m_szText[m_nLength++] = text[i];
    }
    // The slot after the last character is terminated again, so text that was earlier cut by
    // truncate or cut here stays NUL-terminated.
    m_szText[m_nLength] = '\0';
    return *this;
}

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::addChar(char c)
{
    const char text[2] = {c, '\0'};
    return add(text);
}

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::addDecimal(long value)
{
    if (value < 0) {
        addChar('-');
        // Negated in unsigned arithmetic, so that LONG_MIN is exact too.
        return addDigits(0ul - static_cast<unsigned long>(value), 10, 1);
    }
    return addDigits(static_cast<unsigned long>(value), 10, 1);
}

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::addPadded(unsigned long value, int width)
{
    return addDigits(value, 10, width);
}

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::addHex(unsigned long value)
{
    // Handled on its own because "%#lX" prints zero with no 0X prefix.
    if (value == 0)
        return addChar('0');
    add("0X");
    return addDigits(value, 16, 1);
}

template <size_t Capacity>
BasicSignalSafeText<Capacity>& BasicSignalSafeText<Capacity>::addDigits(unsigned long value, unsigned base, int width)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    // Enough for a 64-bit value in base 10 or 16, and for any width asked here.
    char reversed[32];
    int count = 0;
    do {
        // Example: 1234 in base 10 is stored as '4','3','2','1', and the last loop appends it back
        // as 1234.
        reversed[count++] = DIGITS[value % base];
        value /= base;
    } while (value != 0 && count < static_cast<int>(sizeof reversed));
    // A width of 1 or less adds no zeros. So 7 with width 4 becomes 0007, and 12345 with width 2
    // keeps all five digits.
    while (count < width && count < static_cast<int>(sizeof reversed))
        reversed[count++] = '0';
    while (count > 0)
        addChar(reversed[--count]);
    return *this;
}

template <size_t Capacity>
void BasicSignalSafeText<Capacity>::truncate(size_t length)
{
    if (length < m_nLength) {
        // A length at or above the size changes nothing, and the cut flag is left as it is.
        m_nLength = length;
        m_szText[m_nLength] = '\0';
    }
}

// Only these two capacities are compiled here, to match the extern declarations in the header.
template class BasicSignalSafeText<1023>;
template class BasicSignalSafeText<PATH_MAX - 1>;
