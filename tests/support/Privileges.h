#ifndef PRIVILEGES_H
#define PRIVILEGES_H

#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "ForkedChild.h"
#include "ScopedTempDir.h"

// What some tests need that only a privileged process may have: mounting a
// file system (a private /mnt, a small full file system, the program tests'
// sandbox), a thread with a real-time policy, giving a file another owner,
// and giving up root. Each is tried once a process, where nothing is left
// behind (in a forked child, in a thread that ends at once, on a file of
// its own), rather than guessed from the user: root has them all, and a
// process that is refused one skips the tests that need it, saying why
// (the SKIP_UNLESS_... macros at the start of the test).
//
// A run that is told it has them (KW_REQUIRE_PRIVILEGES=1, as CI runs as
// root with them) fails such a test instead of skipping it, so that a wrong
// check cannot leave tests unrun while the run stays green.

/// Whether the run is told that it has every privilege (KW_REQUIRE_PRIVILEGES=1).
inline bool privilegesRequired()
{
    const char* told = std::getenv("KW_REQUIRE_PRIVILEGES");
    return told != nullptr && std::strcmp(told, "1") == 0;
}

/// Skips the calling test (or, in a run told it has every privilege, fails
/// it) with the reason when allowed is false. For the start of a test body
/// or a listener's OnTestStart.
#define SKIP_UNLESS_PRIVILEGE(allowed, reason)                                                                         \
    if (allowed) {                                                                                                     \
    } else if (privilegesRequired())                                                                                   \
        GTEST_FAIL() << reason << "; KW_REQUIRE_PRIVILEGES=1 says this run has it";                                    \
    else                                                                                                               \
        GTEST_SKIP() << reason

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

/// Whether this process may give a file another owner (CAP_CHOWN): a file
/// of its own is given to user and group 1.
inline bool ownersCanBeChanged()
{
    static const bool allowed = [] {
        ScopedTempDir folder;
        const std::string file = folder.file("owned");
        FILE* stream = std::fopen(file.c_str(), "w");
        if (stream == nullptr)
            return false;
        std::fclose(stream);
        return chown(file.c_str(), 1, 1) == 0;
    }();
    return allowed;
}

/// Makes the calling process (a forked child) user and group 65534, for
/// good. @returns false when it may not.
inline bool giveUpRoot()
{
    return setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0;
}

/// Whether this process may give up root for another user (CAP_SETUID and
/// CAP_SETGID): a forked child tries giveUpRoot.
inline bool userCanBeGivenUp()
{
    static const bool allowed = [] {
        Child probe([](const Channel&) { return giveUpRoot() ? 0 : 1; });
        return probe.finish() == 0;
    }();
    return allowed;
}

/// For a test that mounts a file system.
#define SKIP_UNLESS_MOUNTS_ALLOWED()                                                                                   \
    SKIP_UNLESS_PRIVILEGE(mountsAllowed(), "it mounts a tmpfs (a private /mnt, a small file system), and this "        \
                                           "process may not mount: that needs root (CAP_SYS_ADMIN)")

/// For a test that starts a real-time thread.
#define SKIP_UNLESS_REAL_TIME_ALLOWED()                                                                                \
    SKIP_UNLESS_PRIVILEGE(realTimeAllowed(), "it starts a SCHED_RR thread, and this process may not: that "            \
                                             "needs root (CAP_SYS_NICE) or an RLIMIT_RTPRIO above 0")

/// For a test that gives a file another owner.
#define SKIP_UNLESS_OWNERS_CAN_BE_CHANGED()                                                                            \
    SKIP_UNLESS_PRIVILEGE(ownersCanBeChanged(), "it gives a file another owner, and this process may not: "            \
                                                "that needs root (CAP_CHOWN)")

/// For a test that gives up root in a child.
#define SKIP_UNLESS_USER_CAN_BE_GIVEN_UP()                                                                             \
    SKIP_UNLESS_PRIVILEGE(userCanBeGivenUp(), "it gives up root in a child, and this process may not change "          \
                                              "its user: that needs root (CAP_SETUID, CAP_SETGID)")

#endif
