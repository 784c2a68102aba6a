/*
 * Keeps the process-wide print switch, on from start, and decides whether gated diagnostics print.
 */
#include "core/PrintSwitch.h"

#include <atomic>

#include "core/KwVariant.h"

namespace
{
std::atomic<bool>& printSwitch()
{
    // A function-local static, so it is ready whenever first asked.
    static std::atomic<bool> enabled{true};
    return enabled;
}
} // namespace

bool isPrintEnabled()
{
    return printSwitch().load(std::memory_order_acquire);
}

void setPrintEnabled(bool enabled)
{
    printSwitch().store(enabled, std::memory_order_release);
}

bool kwShouldPrint()
{
    return !KwVariant::printSwitch || isPrintEnabled();
}
