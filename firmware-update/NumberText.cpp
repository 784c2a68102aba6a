#include "NumberText.h"

#include <cstdlib>
#include <limits>

int32_t readLong32(const char* text, int base)
{
    if (text == nullptr)
        return 0;
    // strtoll saturates at its own limits, which lie beyond int32's.
    const long long value = strtoll(text, nullptr, base);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
