#ifndef SINGLTON_REGISTRY_H
#define SINGLTON_REGISTRY_H

#include <cstdint>
#include <vector>

#include "core/ISinglton.h"
#include "core/MutexRecord.h"

// The list of every singleton of the process, in order of registration.
//
// Created by the first registration; its destruction is then queued with the
// exit processing, where it deletes the singletons newest first, holding its
// lock. Once that has begun, registering does nothing: a singleton made that
// late lives until the process ends.
class SingltonRegistry
{
public:
    /// The process's registry, created on first call (thread-safe).
    static SingltonRegistry& instance();
    /// False once the registry has started deleting its singletons at exit.
    static bool isOpen();

    /// A registry of its own; only the process's registry closes registration at exit.
    SingltonRegistry() = default;
    /// Deletes every registered singleton, the newest first; null entries are passed over.
    ~SingltonRegistry();
    SingltonRegistry(const SingltonRegistry&) = delete;
    SingltonRegistry& operator=(const SingltonRegistry&) = delete;

    /// Appends the singleton under the registry lock.
    /// @returns the registry lock's unlock result (0, -2 when not set up);
    /// -2 without appending once the process's registry has closed.
    int32_t add(ISinglton* singleton);

private:
    struct ProcessWide {};
    explicit SingltonRegistry(ProcessWide) : m_bProcessWide(true) {}

    bool m_bProcessWide = false;
    MutexRecord m_lock;
    std::vector<ISinglton*> m_entries;
};

/// Appends a singleton to the process's registry.
/// @returns the registry's unlock result; -2 when the registry has closed at exit.
int32_t registerSinglton(ISinglton* singleton);

#endif
