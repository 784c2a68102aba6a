#ifndef READ_ONLY_FOLDER_H
#define READ_ONLY_FOLDER_H

#include <sched.h>
#include <sys/mount.h>

#include <functional>
#include <string>

#include "ForkedChild.h"

// Tests of writes that fail: the body runs in a forked child whose view of
// the folder is a read-only bind of it, in a mount namespace of its own
// (this needs root, which cannot write there either). The test process and
// the host keep the folder writable. Programs run by the body (a Sandbox's
// runs) inherit the child's view.

struct ReadOnlyRun
{
    /// The body's result; 95 when the read-only view could not be made; -1 when the child did not exit.
    int status = -1;
    /// What the body printed.
    std::string out;
};

inline ReadOnlyRun runWithReadOnlyFolder(const std::string& folder, const std::function<int()>& body)
{
    Child child([&](const Channel&) {
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return 95;
        return body();
    });
    ReadOnlyRun run;
    run.status = child.finish();
    run.out = child.output(0);
    return run;
}

#endif
