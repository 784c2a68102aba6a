// kw-sandbox: runs one program with the camera's absolute paths (/mnt/mtd,
// /hd1, /dev, /proc/gio, /var/run/systemd.sock, /factory_setting, ...)
// served from a test's world folder, without touching the host.
//
//   kw-sandbox [--world DIR] [--bind HOST:/SANDBOX]... [--cwd DIR]
//              [--no-platform] [--] PROGRAM [ARG]...
//
// In a private mount namespace a fresh tmpfs becomes the root; whatever the
// runner creates lives in it (or, for a --bind into the world, in the world).
// In it: read-only binds of the host's /usr, /bin, /sbin, /lib*, /etc (links
// stay links); each top-level entry of the world, read-write, except that the
// entries of world/dev and world/proc are merged into the sandbox's /dev and
// /proc; a /dev with null, zero, urandom, full, tty, ptmx and pts; the real
// /proc, or the world's proc entries in front of links into the real one; the
// --bind pairs; and, read-only under /.sandbox, the program and the platform
// layer. Host objects are opened before the tmpfs (mounted over /tmp) hides
// anything, and bound through their descriptors.
//
// The program runs chrooted in --cwd with the environment passed through and
// the platform layer preloaded (unless --no-platform) when it is an ELF
// program of the layer's machine. A 32-bit ARM program runs under
// /usr/bin/qemu-arm (there is no binfmt_misc here), given the preload by -E.
//
// Exit status: the program's, 128+signal when a signal ended it; 125 when the
// sandbox cannot be built, 126 when the program cannot be started.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
constexpr int kSetupFailed = 125;
constexpr int kExecFailed = 126;
constexpr int kMachineArm = 40;
// The new root's mount place in the private namespace.
const char* const kRoot = "/tmp";
const std::string kToolDir = "/.sandbox";
const std::string kPlatformName = "libkwplatform.so";
const char* const kQemu = "/usr/bin/qemu-arm";
const char* const kSystemPaths[] = {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc"};
const char* const kDevices[] = {"null", "zero", "urandom", "full", "tty"};
// The real procfs's place when the world brings /proc entries, as the links
// from /proc name it.
const std::string kHostProc = ".host";

struct Options
{
    std::string world;
    std::vector<std::pair<std::string, std::string>> binds;
    std::string cwd = "/";
    bool platform = true;
    std::vector<std::string> command;
};

[[noreturn]] void fail(const std::string& what)
{
    const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
    std::fprintf(stderr, "kw-sandbox: %s%s\n", what.c_str(), reason.c_str());
    std::exit(kSetupFailed);
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    int i = 1;
    auto value = [&]() -> std::string {
        if (i + 1 >= argc)
            fail(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        } else if (option == "--world") {
            options.world = value();
        } else if (option == "--cwd") {
            options.cwd = value();
        } else if (option == "--no-platform") {
            options.platform = false;
        } else if (option == "--bind") {
            const std::string pair = value();
            const size_t colon = pair.find(':');
            if (colon == std::string::npos || colon == 0 || pair.compare(colon + 1, 1, "/") != 0)
                fail("--bind takes HOST:/SANDBOX");
            options.binds.emplace_back(pair.substr(0, colon), pair.substr(colon + 1));
        } else {
            fail("unknown option " + option);
        }
    }
    options.command.assign(argv + i, argv + argc);
    if (options.command.empty())
        fail("no program");
    return options;
}

std::string baseName(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename());
    errno = error.value();
    if (error)
        fail("cannot read " + path);
    return names;
}

/// The ELF machine of a file (40 for 32-bit ARM, 62 for x86-64), 0 when it is no ELF file.
int elfMachine(const std::string& path)
{
    unsigned char header[20] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
    if (fd >= 0)
        close(fd);
    // e_machine is little-endian on both machines.
    return read && std::memcmp(header, "\177ELF", 4) == 0 ? header[18] | header[19] << 8 : 0;
}

// The new root: planned from host paths (binds hold their sources open),
// then built in order in the tmpfs.
class RootPlan
{
public:
    void bind(const std::string& hostPath, const std::string& target, bool readOnly = false)
    {
        const int fd = open(hostPath.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            fail("cannot open " + hostPath);
        m_steps.push_back({target, {}, fd, readOnly});
    }

    void link(const std::string& target, const std::string& text) { m_steps.push_back({target, text, -1, false}); }
    void folder(const std::string& target) { m_steps.push_back({target, {}, -1, false}); }

    /// A host path as it is: a link recreated, anything else bound.
    void copy(const std::string& hostPath, const std::string& target, bool readOnly)
    {
        char text[4096] = {};
        struct stat entry;
        if (lstat(hostPath.c_str(), &entry) != 0)
            return;
        if (!S_ISLNK(entry.st_mode))
            bind(hostPath, target, readOnly);
        else if (readlink(hostPath.c_str(), text, sizeof text - 1) > 0)
            link(target, text);
    }

    void build() const
    {
        if (mount("kw-sandbox", kRoot, "tmpfs", MS_NOSUID, "mode=0755") != 0)
            fail("cannot mount the root tmpfs");
        for (const Step& step : m_steps) {
            const std::string place = kRoot + step.target;
            for (size_t slash = place.find('/', 1 + std::strlen(kRoot)); slash != std::string::npos;
                 slash = place.find('/', slash + 1))
                makeFolder(place.substr(0, slash));
            if (step.fd >= 0)
                bindAt(step, place);
            else if (step.text.empty())
                makeFolder(place);
            else if (symlink(step.text.c_str(), place.c_str()) != 0)
                fail("cannot link " + step.target);
        }
    }

private:
    struct Step
    {
        std::string target;
        std::string text;
        int fd;
        bool readOnly;
    };

    static void makeFolder(const std::string& place)
    {
        if (mkdir(place.c_str(), 0755) != 0 && errno != EEXIST)
            fail("cannot make " + place);
    }

    static void bindAt(const Step& step, const std::string& place)
    {
        struct stat source;
        if (fstat(step.fd, &source) != 0)
            fail("cannot stat the source of " + step.target);
        if (S_ISDIR(source.st_mode))
            makeFolder(place);
        else if (mknod(place.c_str(), S_IFREG | 0644, 0) != 0 && errno != EEXIST)
            fail("cannot make the mount point " + place);
        const std::string sourcePath = "/proc/self/fd/" + std::to_string(step.fd);
        if (mount(sourcePath.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            fail("cannot bind " + step.target);
        if (step.readOnly)
            remountReadOnly(place);
    }

    // A read-only remount repeats the flags of the source's mount.
    static void remountReadOnly(const std::string& place)
    {
        struct statvfs mounted = {};
        statvfs(place.c_str(), &mounted);
        const std::pair<unsigned long, unsigned long> kept[] = {
            {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
            {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
        unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
        for (const auto& [statFlag, mountFlag] : kept)
            flags |= (mounted.f_flag & statFlag) != 0 ? mountFlag : 0;
        if (mount(nullptr, place.c_str(), nullptr, flags, nullptr) != 0)
            fail("cannot make read-only " + place);
    }

    std::vector<Step> m_steps;
};

void planSystemAndDev(RootPlan& plan)
{
    for (const char* path : kSystemPaths)
        plan.copy(path, path, true);
    plan.folder("/tmp");
    for (const char* name : kDevices)
        plan.copy(std::string("/dev/") + name, std::string("/dev/") + name, false);
    plan.bind("/dev/pts", "/dev/pts");
    // A bound /dev/ptmx would look for pts beside the host's node; the bound
    // devpts instance's own multiplexer serves it.
    plan.link("/dev/ptmx", "pts/ptmx");
    plan.link("/dev/fd", "/proc/self/fd");
    plan.link("/dev/stdin", "/proc/self/fd/0");
    plan.link("/dev/stdout", "/proc/self/fd/1");
    plan.link("/dev/stderr", "/proc/self/fd/2");
}

/// A link's text from /proc/<name> to the real procfs's entry.
std::string hostProcEntry(const std::string& name)
{
    return kHostProc + "/" + name;
}

/// The real /proc, or the world's proc entries in front of links into the
/// real one; true for the latter.
bool planProc(RootPlan& plan, const std::string& world)
{
    struct stat entry;
    const std::string worldProc = world + "/proc";
    if (world.empty() || stat(worldProc.c_str(), &entry) != 0 || !S_ISDIR(entry.st_mode)) {
        plan.bind("/proc", "/proc");
        return false;
    }
    const std::vector<std::string> own = listFolder(worldProc);
    for (const std::string& name : own)
        plan.bind(worldProc + "/" + name, "/proc/" + name);
    // /proc/self, /proc/cpuinfo and the like answer through links. Of the
    // process folders only the runner's and the program's are linked: the
    // sanitizers and the emulator read their own.
    plan.bind("/proc", "/proc/" + kHostProc);
    for (const std::string& name : listFolder("/proc")) {
        const bool process = name.find_first_not_of("0123456789") == std::string::npos;
        if (!process && std::find(own.begin(), own.end(), name) == own.end())
            plan.link("/proc/" + name, hostProcEntry(name));
    }
    plan.link("/proc/" + std::to_string(getpid()), hostProcEntry(std::to_string(getpid())));
    return true;
}

void planWorld(RootPlan& plan, const std::string& world)
{
    for (const std::string& name : world.empty() ? std::vector<std::string>() : listFolder(world)) {
        const std::string hostPath = world + "/" + name;
        if (name == "dev")
            for (const std::string& device : listFolder(hostPath))
                plan.bind(hostPath + "/" + device, "/dev/" + device);
        else if (name != "proc") // proc: planProc's
            plan.bind(hostPath, "/" + name);
    }
}

/// The exec arguments and environment that start the program inside.
std::pair<std::vector<std::string>, std::vector<std::string>> planLaunch(const Options& options,
                                                                         const std::string& program)
{
    const int machine = elfMachine(options.command[0]);
    const bool preload = options.platform && machine != 0 && machine == elfMachine(KW_PLATFORM_PATH);
    const std::string preloadSetting = "LD_PRELOAD=" + kToolDir + "/" + kPlatformName;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const bool replaced = std::strncmp(*variable, "LD_PRELOAD=", 11) == 0 ||
                              (preload && std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0);
        if (!replaced)
            env.push_back(*variable);
    }
    if (machine == kMachineArm) {
        argv = {kQemu};
        if (preload)
            argv.insert(argv.end(), {"-E", preloadSetting});
    } else if (preload) {
        // A sanitized program wants its runtime loaded first; the layer carries none.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(preloadSetting);
        env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0");
    }
    argv.push_back(program);
    argv.insert(argv.end(), options.command.begin() + 1, options.command.end());
    return {argv, env};
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

/// Starts the program, once its /proc folder is linked when the world has its own /proc.
pid_t start(std::vector<std::string>& argv, std::vector<std::string>& env, bool ownProc)
{
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envPointers = pointers(env);
    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0)
        fail("pipe");
    const pid_t child = fork();
    if (child < 0)
        fail("fork");
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        char ignored = 0;
        close(gate[1]);
        while (read(gate[0], &ignored, 1) < 0 && errno == EINTR) {}
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        std::fprintf(stderr, "kw-sandbox: cannot start %s: %s\n", argvPointers[0], std::strerror(errno));
        _exit(kExecFailed);
    }
    close(gate[0]);
    if (ownProc) {
        const std::string pid = std::to_string(child);
        if (symlink(hostProcEntry(pid).c_str(), ("/proc/" + pid).c_str()) != 0) {
            kill(child, SIGKILL);
            fail("cannot link /proc/" + pid);
        }
    }
    close(gate[1]);
    return child;
}

int waitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            fail("waitpid");
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    const std::string program = kToolDir + "/" + baseName(options.command[0]);
    // The sources are opened in the new namespace: a bind takes its source
    // from the namespace it is made in.
    if (unshare(CLONE_NEWNS) != 0)
        fail("unshare(CLONE_NEWNS)");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail("cannot make / private");

    RootPlan plan;
    planSystemAndDev(plan);
    const bool ownProc = planProc(plan, options.world);
    planWorld(plan, options.world);
    for (const auto& [hostPath, target] : options.binds)
        plan.bind(hostPath, target);
    plan.bind(options.command[0], program, true);
    if (options.platform)
        plan.bind(KW_PLATFORM_PATH, kToolDir + "/" + kPlatformName, true);
    auto [childArgv, childEnv] = planLaunch(options, program);

    plan.build();
    if (chroot(kRoot) != 0 || chdir(options.cwd.c_str()) != 0)
        fail("cannot enter the sandbox at " + options.cwd);
    return waitFor(start(childArgv, childEnv, ownProc));
}
