/*
 * Gives each test a throwaway world folder under /tmp that sandbox paths map into: the test
 * writes, reads and checks files there, may mount size-limited tmpfs file systems in it, and
 * records device binds and environment settings. Each run starts kw-sandbox on the world with
 * those settings, through the emulator when one is configured, in a process group of its own. It
 * collects stdout and stderr until the program ends or the time limit kills it. The destructor
 * unmounts what was mounted and deletes the world.
 */
#include "Sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// After the runner has ended, its output is read for this long at most: a
// program may leave a child behind that holds the pipes open.
constexpr std::chrono::milliseconds kDrainTime{200};
// Each readOutput call waits at most this long, so runProcess checks its deadline and the runner's
// end about this often.
constexpr int kPollStepMs = 20;

// Reads errno when it throws, so callers must leave the failing call's error there.
[[noreturn]] void failWith(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The pointers aim into the strings' own buffers, so texts must stay alive and unchanged while
// they are used; the trailing null ends the list as argv and envp need.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

/// Starts the command in a process group of its own, stdin from /dev/null.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int outFd, int errFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With no group set, the child leads a new group whose id is its pid, so kill(-pid) reaches it
    // and everything it starts.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    const int error =
        posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, pointers(argv).data(), pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error instead of setting errno, so it is copied there for failWith.
    errno = error;
    if (error != 0)
        failWith("cannot start " + argv[0]);
    return pid;
}

/// Whether the process has ended; it stays a zombie (its id not reusable) until reaped.
bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    // WNOWAIT leaves the process unreaped, so its pid cannot be reused before the final
    // kill(-pid); with WNOHANG a running process yields si_pid 0, hence that check.
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

/// Waits a poll step for output and appends it to its text; a pipe at its end is closed and set to -1.
void readOutput(std::pair<int, std::string*> (&pipes)[2])
{
    // poll ignores entries whose fd is -1, so a pipe closed earlier is never read again.
    pollfd fds[2] = {{pipes[0].first, POLLIN, 0}, {pipes[1].first, POLLIN, 0}};
    if (poll(fds, 2, kPollStepMs) <= 0)
        return;
    for (int i = 0; i < 2; ++i) {
        if (fds[i].revents == 0)
            continue;
        char buffer[4096];
        // A read of 0 (end of file) or an error closes the pipe; a hang-up also sets revents, so
        // it reaches this read and ends the pipe.
        const ssize_t count = read(pipes[i].first, buffer, sizeof buffer);
        if (count > 0) {
            pipes[i].second->append(buffer, static_cast<size_t>(count));
        } else {
            close(pipes[i].first);
            pipes[i].first = -1;
        }
    }
}

/// Runs the command, collecting its output; kills its process group at the limit.
SandboxResult runProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         std::chrono::milliseconds limit)
{
    int out[2];
    int err[2];
    // O_CLOEXEC keeps the read ends out of the child; the write ends reach it only as fds 1 and 2
    // through dup2.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        failWith("pipe");
    SandboxResult result;
    std::pair<int, std::string*> pipes[2] = {{out[0], &result.out}, {err[0], &result.err}};
    const pid_t pid = spawn(argv, env, out[1], err[1]);
    // The parent's write ends must close, or the pipes would never report end of file.
    close(out[1]);
    close(err[1]);

    const Clock::time_point deadline = Clock::now() + limit;
    std::optional<Clock::time_point> drainEnd; // set once the runner has ended or is killed
    // Before drainEnd is set, the loop runs until the runner ends or is killed; after that, it
    // runs until both pipes close or 200 ms pass. For example, a program that exits at 1 s with a
    // child still holding stdout is read until 1.2 s.
    while (!drainEnd || ((pipes[0].first >= 0 || pipes[1].first >= 0) && Clock::now() < *drainEnd)) {
        // Checking hasEnded first keeps a program that finished just at the deadline from counting
        // as timed out.
        if (!drainEnd && !hasEnded(pid) && Clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            result.timedOut = true;
        }
        if (!drainEnd && (result.timedOut || hasEnded(pid)))
            drainEnd = Clock::now() + kDrainTime;
        readOutput(pipes);
    }
    // Whatever the program left running in its group goes with it.
    kill(-pid, SIGKILL);
    int status = 0;
    // Retried on EINTR; this reaps the zombie that hasEnded left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A timeout gives -1, a signal 128 plus its number (SIGKILL gives 137), and otherwise the exit
    // code.
    result.status = result.timedOut ? -1 : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    for (const auto& [fd, text] : pipes)
        if (fd >= 0)
            close(fd);
    return result;
}
} // namespace

Sandbox::Sandbox()
{
    char folder[] = "/tmp/kw-world.XXXXXX";
    if (mkdtemp(folder) == nullptr)
        failWith("mkdtemp");
    m_strWorld = folder;
    makeFolder("/kwharness");
}

Sandbox::~Sandbox()
{
    // Newest first: a file system may lie inside another.
    for (auto mounted = m_mounts.rbegin(); mounted != m_mounts.rend(); ++mounted)
        umount2(mounted->c_str(), MNT_DETACH);
    std::error_code ignored;
    // Failures are ignored, since a destructor must not throw.
    fs::remove_all(m_strWorld, ignored);
}

std::string Sandbox::hostPath(const std::string& sandboxPath) const
{
    // The sandbox path is simply appended to the world folder, so "/etc/x" becomes the world
    // folder followed by "/etc/x".
    if (sandboxPath.empty() || sandboxPath[0] != '/')
        throw std::runtime_error("not a sandbox path: " + sandboxPath);
    return m_strWorld + sandboxPath;
}

void Sandbox::writeFile(const std::string& sandboxPath, const std::string& content, mode_t mode) const
{
    const std::string path = hostPath(sandboxPath);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    file.close();
    // Checking the stream after close also catches a failed flush; chmod sets the exact mode
    // regardless of the umask.
    if (!file || chmod(path.c_str(), mode) != 0)
        failWith("cannot write " + path);
}

std::string Sandbox::readFile(const std::string& sandboxPath) const
{
    const std::string path = hostPath(sandboxPath);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        failWith("cannot read " + path);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool Sandbox::exists(const std::string& sandboxPath) const
{
    struct stat entry;
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return lstat(hostPath(sandboxPath).c_str(), &entry) == 0;
}

void Sandbox::makeFolder(const std::string& sandboxPath) const
{
    fs::create_directories(hostPath(sandboxPath));
}

void Sandbox::mountFileSystem(const std::string& sandboxPath, size_t sizeBytes)
{
    const std::string path = hostPath(sandboxPath);
    fs::create_directories(path);
    // Mounted in the test's own namespace under the world folder: kw-sandbox
    // binds the world's entries with their submounts, so every run sees it.
    const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0755";
    if (mount("kw-world", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        failWith("cannot mount a file system at " + path);
    // Recorded so that the destructor can unmount it.
    m_mounts.push_back(path);
}

size_t Sandbox::fillFileSystem(const std::string& sandboxPath) const
{
    const std::string path = hostPath(sandboxPath);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failWith("cannot create " + path);
    // Static, so the 64 KiB buffer is not on the stack.
    static const char zeros[65536] = {};
    size_t written = 0;
    // Halving the piece on each refusal fills the last page to its last byte.
    for (size_t piece = sizeof zeros; piece > 0;) {
        const ssize_t count = write(fd, zeros, piece);
        if (count > 0)
            written += static_cast<size_t>(count);
        else if (count < 0 && errno == EINTR)
            continue;
        else if (count < 0 && errno != ENOSPC)
            break;
        else
            piece /= 2;
    }
    close(fd);
    return written;
}

void Sandbox::bindDevice(const std::string& hostPathOfDevice, const std::string& sandboxPath)
{
    // Only recorded; each later run passes it to kw-sandbox as --bind host:target.
    m_binds.emplace_back(hostPathOfDevice, sandboxPath);
}

void Sandbox::setEnv(const std::string& name, const std::string& value)
{
    m_env[name] = value;
}

SandboxResult Sandbox::run(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd) const
{
    return runInside(program, args, cwd, m_bPlatformLayer);
}

SandboxResult Sandbox::runShell(const std::string& commandLine) const
{
    // Shell commands always run with --no-platform, from /.
    return runInside("/bin/sh", {"-c", commandLine}, "/", false);
}

std::vector<PlatformRecord> Sandbox::platformRecords() const
{
    // The log is a sandbox path, read from the host side of the world.
    return readPlatformLog(hostPath(kPlatformLog));
}

SandboxResult Sandbox::runInside(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& cwd, bool platform) const
{
    std::vector<std::string> argv;
    const std::string emulator = KW_SANDBOX_EMULATOR;
    if (!emulator.empty())
        argv.push_back(emulator);
    // With no emulator and one bind, this builds: kw-sandbox --world <world> --cwd <cwd> --bind
    // <host>:<target> -- <program> <args>.
    argv.insert(argv.end(), {KW_SANDBOX_PATH, "--world", m_strWorld, "--cwd", cwd});
    for (const auto& [host, target] : m_binds)
        argv.insert(argv.end(), {"--bind", host + ":" + target});
    if (!platform)
        argv.push_back("--no-platform");
    argv.insert(argv.end(), {"--", program});
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, environment(), m_timeLimit);
}

std::vector<std::string> Sandbox::environment() const
{
    std::map<std::string, std::string> settings = m_env;
    // emplace keeps a KW_PLATFORM_LOG already set through setEnv.
    settings.emplace("KW_PLATFORM_LOG", kPlatformLog);
    std::vector<std::string> env;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (settings.count(std::string(*variable).substr(0, std::strcspn(*variable, "="))) == 0)
            env.push_back(*variable);
    for (const auto& [name, value] : settings)
        env.push_back(name + "=" + value);
    return env;
}
