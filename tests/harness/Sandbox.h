#ifndef KW_SANDBOX_H
#define KW_SANDBOX_H

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PlatformLog.h"

// The outcome of one program run in a sandbox.
struct SandboxResult
{
    /// The program's exit status (0..255; a main returning -1 gives 255),
    /// 128+signal when a signal ended it, 125/126 when kw-sandbox could not
    /// build the sandbox or start the program, -1 when killed at the time limit.
    int status = -1;
    std::string out;
    std::string err;
    bool timedOut = false;
};

// A test's world: a temporary folder standing for the camera's file systems,
// and runs of built programs that see it at the system's absolute paths
// through kw-sandbox (the host's real /mnt, /hd1, /dev, /var/run stay
// untouched).
//
// The world is made under /tmp at construction and removed at destruction.
// The helpers take sandbox paths ("/mnt/mtd/log/x.log" is
// "<world>/mnt/mtd/log/x.log"). A program's writes reach the world only under
// the world's own top-level entries (make /mnt, /hd1 first); elsewhere they
// stay in the sandbox's tmpfs and vanish. world/dev and world/proc entries
// are merged into the sandbox's /dev and /proc: writeFile("/dev/gpio_wtd", "")
// serves the watchdog node, writeFile("/proc/gio/gio38", "1\n") the GPIO state.
// Configure (bindDevice, setEnv, setTimeLimit) before the first run; run may
// then be called from several threads at once. The helpers throw
// std::runtime_error when the host refuses a file operation.
class Sandbox
{
public:
    /// Where the platform layer's records go, inside the sandbox.
    static constexpr const char* kPlatformLog = "/kwharness/platform.log";

    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// The world folder's host path.
    const std::string& world() const { return m_strWorld; }
    /// The host path of a sandbox path; throws unless it is absolute.
    std::string hostPath(const std::string& sandboxPath) const;
    /// Writes a file, creating its parent folders.
    void writeFile(const std::string& sandboxPath, const std::string& content, mode_t mode = 0644) const;
    /// A file's whole content; throws when it cannot be read.
    std::string readFile(const std::string& sandboxPath) const;
    /// Whether the path exists in the world (a dangling link counts).
    bool exists(const std::string& sandboxPath) const;
    /// Makes a folder and its parents.
    void makeFolder(const std::string& sandboxPath) const;
    /// Mounts a fresh tmpfs of sizeBytes (rounded up to whole pages) at the
    /// sandbox path, made first, so that tests can meet a full file system.
    /// Every later run, and the command service's, sees it; it is detached
    /// at destruction. Call before the runs; needs root (a unit test begins
    /// with SKIP_UNLESS_MOUNTS_ALLOWED, Privileges.h).
    void mountFileSystem(const std::string& sandboxPath, size_t sizeBytes);
    /// Writes zeros into a new file at the sandbox path until its file
    /// system has no byte left. @returns the bytes written.
    size_t fillFileSystem(const std::string& sandboxPath) const;

    /// Serves a host file (a pty slave, say) at a sandbox path (/dev/ttyS0).
    void bindDevice(const std::string& hostPath, const std::string& sandboxPath);
    /// Sets a variable for the programs run, over the test process's own.
    void setEnv(const std::string& name, const std::string& value);
    /// The time after which a run is killed (default 30 s).
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    /// Whether run preloads the platform layer (default yes). A program that
    /// talks to no driver but starts other programs (the shell) runs
    /// without it: on the camera's build the layer is ARM code, and the host
    /// programs the shell starts would inherit it and fail to load it.
    void setPlatformLayer(bool preloaded) { m_bPlatformLayer = preloaded; }

    /// Runs a built program (its host path) inside, with the platform layer
    /// preloaded unless switched off, stdin from /dev/null; waits for it
    /// within the time limit.
    SandboxResult run(const std::string& program, const std::vector<std::string>& args = {},
                      const std::string& cwd = "/") const;
    /// Runs a command line with /bin/sh -c inside, without the platform layer.
    SandboxResult runShell(const std::string& commandLine) const;

    /// The driver calls the platform layer recorded in this world's runs.
    std::vector<PlatformRecord> platformRecords() const;

private:
    SandboxResult runInside(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                            bool platform) const;
    std::vector<std::string> environment() const;

    std::string m_strWorld;
    std::vector<std::string> m_mounts;
    std::vector<std::pair<std::string, std::string>> m_binds;
    std::map<std::string, std::string> m_env;
    std::chrono::milliseconds m_timeLimit{30000};
    bool m_bPlatformLayer = true;
};

#endif
