#ifndef EVENTUALLY_H
#define EVENTUALLY_H

#include <chrono>
#include <functional>
#include <thread>

// Waiting for another thread's or process's progress: the test waits for the
// event itself (a state it can read), never for a time it hopes is enough.

/// Polls the condition every 10 ms. @returns whether it held within timeoutMs,
/// which the caller checks: a wait that ran out is a failure to report.
[[nodiscard]] inline bool eventually(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

#endif
