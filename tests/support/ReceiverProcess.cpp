/*
 * Starts a program as a child process whose standard input and output are one descriptor and whose
 * standard error is a file, then reaps it. The constructor resolves the program's path, builds the
 * argument vector and forks; the child redirects its descriptors, enters the folder, closes the
 * rest and executes the program. wait polls for the child's end until a deadline and clears the
 * pid once it is reaped, so that the destructor kills and reaps only a child still unreaped.
 */
#include "ReceiverProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace
{
// Descriptors above the standard three that the child closes before the program starts.
constexpr int HIGHEST_INHERITED_FD = 1024;
constexpr auto REAP_INTERVAL = std::chrono::milliseconds(5);

// Runs in the child: only calls that are safe after fork.
[[noreturn]] void runChild(int lineFd, const char* folder, const char* errorPath, char* const* argv)
{
    const int errorFd = ::open(errorPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit statuses 126 (setup failed) and 127 (exec failed) follow the shell's convention, so
    // wait can tell them from the program's own.
    if (errorFd < 0 || dup2(lineFd, 0) < 0 || dup2(lineFd, 1) < 0 || dup2(errorFd, 2) < 0 || chdir(folder) != 0)
        _exit(126);
    // Closes every other inherited descriptor, including lineFd and errorFd themselves now that 0,
    // 1 and 2 hold copies.
    for (int fd = 3; fd < HIGHEST_INHERITED_FD; ++fd)
        ::close(fd);
    execv(argv[0], argv);
    _exit(127);
}
} // namespace

ReceiverProcess::ReceiverProcess(const std::string& program, const std::vector<std::string>& arguments, int lineFd,
                                 const std::string& folder, const std::string& errorPath)
{
    const std::string path = findProgram(program);
    if (path.empty())
        return;
    // argv[0] is the resolved path because execv does not search PATH.
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    m_nPid = fork();
    if (m_nPid == 0)
        runChild(lineFd, folder.c_str(), errorPath.c_str(), argv.data());
}

ReceiverProcess::~ReceiverProcess()
{
    if (m_nPid > 0) {
        kill(m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
}

int ReceiverProcess::wait(int timeoutMs)
{
    if (m_nPid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t reaped = 0;
    // With WNOHANG, waitpid returns 0 while the child runs; e.g. timeoutMs 100 makes about 20
    // checks, and 0 makes one.
    while ((reaped = waitpid(m_nPid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(REAP_INTERVAL);
    if (reaped != m_nPid)
        return -1; // the destructor kills it
    m_nPid = -1;
    // E.g. a child ended by SIGKILL (9) yields 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReceiverProcess::findProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* searchPath = getenv("PATH");
    std::istringstream folders(searchPath != nullptr ? searchPath : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry means the current folder: "/usr/bin::/bin" tries "./name" second.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}
