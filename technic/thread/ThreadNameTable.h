#ifndef THREAD_NAME_TABLE_H
#define THREAD_NAME_TABLE_H

#include <atomic>
#include <map>
#include <string>
#include <vector>

// The thread names as a signal handler reads them: a copy of the registry's
// names (thread id -> name), replaced whole on each change, that a handler can
// look up without a lock and without allocating, in any thread and at any
// moment, even while the copy is being replaced.
//
// publish builds and swaps in a new copy; callers serialise it (the registry
// calls it under its lock). A Reader pins the copy current when it is made
// and may use its names until it goes; a copy is freed by a later publish once
// no reader pins it. A reader that never ends (its thread cancelled inside a
// handler) keeps its copy for good rather than have it freed under it.
//
// Constant-initialised, so a table with static storage is there before any
// constructor runs; the destructor frees what no reader pins.
class ThreadNameTable
{
    struct Copy;

public:
    // Pins the current copy; async-signal-safe (pthread_sigmask and atomics only).
    class Reader
    {
    public:
        explicit Reader(const ThreadNameTable& table);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        /// @returns the name of the thread, or null when it has none.
        const char* find(int tid) const;

    private:
        Copy* m_pCopy;
    };

    constexpr ThreadNameTable() = default;
    ~ThreadNameTable();
    ThreadNameTable(const ThreadNameTable&) = delete;
    ThreadNameTable& operator=(const ThreadNameTable&) = delete;

    /// Makes a copy of the names the current one. Not for signal handlers.
    void publish(const std::map<int, std::string>& names);

private:
    /// Makes next (owned from now on; may be null) the current copy and
    /// retires the one it replaces.
    void replace(Copy* next);
    /// Frees the copies no reader pins any more.
    void freeUnpinned();

    std::atomic<Copy*> m_pCurrent{nullptr};
    // Readers between taking the current copy and pinning it.
    mutable std::atomic<int> m_nPinning{0};
    // Copies replaced but perhaps still pinned; only publish and the destructor touch them.
    Copy* m_pRetired = nullptr;
};

#endif
