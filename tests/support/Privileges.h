#ifndef PRIVILEGES_H
#define PRIVILEGES_H

#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include "ForkedChild.h"

// What a few unit tests need that only a privileged process may have:
// mounting a file system (a private /mnt, a small full file system) and a
// thread with a real-time policy. Each is tried once a process, where nothing
// is left behind (in a forked child, in a thread that ends at once), rather
// than guessed from the user: root has both, and a process that is refused
// one skips the tests that need it, saying why (SKIP_UNLESS_MOUNTS_ALLOWED,
// SKIP_UNLESS_REAL_TIME_ALLOWED at the start of the test).

/// Whether this process may mount a file system (CAP_SYS_ADMIN): a forked
/// child takes a mount namespace of its own and mounts a small tmpfs on /mnt
/// there, as runWithPrivateMnt does.
inline bool mountsAllowed()
{
    static const bool allowed = [] {
        Child probe([](const Channel&) {
            const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                                 mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                                 mount("tmpfs", "/mnt", "tmpfs", 0, "size=4k") == 0;
            return mounted ? 0 : 1;
        });
        return probe.finish() == 0;
    }();
    return allowed;
}

/// Whether this process may start a thread with SCHED_RR at its lowest
/// priority, as KwThread does above priority 49 (CAP_SYS_NICE, or an
/// RLIMIT_RTPRIO above zero): a thread that returns at once is started so.
inline bool realTimeAllowed()
{
    static const bool allowed = [] {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return false;
        sched_param parameters{};
        parameters.sched_priority = sched_get_priority_min(SCHED_RR);
        pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attributes, SCHED_RR);
        pthread_attr_setschedparam(&attributes, &parameters);
        pthread_t thread;
        const bool started =
            pthread_create(&thread, &attributes, [](void*) -> void* { return nullptr; }, nullptr) == 0;
        pthread_attr_destroy(&attributes);
        if (started)
            pthread_join(thread, nullptr);
        return started;
    }();
    return allowed;
}

/// Skips the calling test, saying why, when this process may not mount.
#define SKIP_UNLESS_MOUNTS_ALLOWED()                                                                    \
    if (mountsAllowed()) {                                                                              \
    } else                                                                                              \
        GTEST_SKIP() << "it mounts a tmpfs (a private /mnt, a small file system), and this process "    \
                        "may not mount: that needs root (CAP_SYS_ADMIN)"

/// Skips the calling test, saying why, when this process may not start a
/// real-time thread.
#define SKIP_UNLESS_REAL_TIME_ALLOWED()                                                                 \
    if (realTimeAllowed()) {                                                                            \
    } else                                                                                              \
        GTEST_SKIP() << "it starts a SCHED_RR thread, and this process may not: that needs root "       \
                        "(CAP_SYS_NICE) or an RLIMIT_RTPRIO above 0"

#endif
