// Fuzz target of shellWord, the quoting of a path as one word of a command
// line for the command service: what a POSIX shell makes of the quoted word
// must be the path itself, or, for a path that begins with '-', the same
// path after "./" (so that no command takes it as options).
//
// Input: the path; callers pass C strings, so it ends at its first NUL.
//
// Findings: the shell (/bin/sh, as the command service runs command lines)
// printing anything but that for `printf %s WORD`, complaining, or failing:
// a word that splits, expands, runs something or leaves a quote open.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "system/ShellWord.h"

namespace
{
struct ShellRun
{
    int m_nStatus;
    std::string m_strOutput;
};

/// Runs the command line with /bin/sh -c; its standard error joins its output.
ShellRun runShell(const std::string& command)
{
    int pipeEnds[2];
    KW_FUZZ_CHECK(pipe(pipeEnds) == 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    const char* arguments[] = {"sh", "-c", command.c_str(), nullptr};
    const char* environment[] = {"PATH=/usr/bin:/bin", "LC_ALL=C", nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, const_cast<char* const*>(arguments),
                                    const_cast<char* const*>(environment));
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    KW_FUZZ_CHECK(spawned == 0);

    ShellRun run{-1, {}};
    char buffer[4096];
    for (ssize_t got = read(pipeEnds[0], buffer, sizeof buffer); got != 0; got = read(pipeEnds[0], buffer, sizeof buffer)) {
        if (got < 0) {
            KW_FUZZ_CHECK(errno == EINTR);
            continue;
        }
        run.m_strOutput.append(buffer, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        KW_FUZZ_CHECK(errno == EINTR);
    run.m_nStatus = status;
    return run;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzBytes(data, size).c_str();
    const std::string word = shellWord(path);
    const ShellRun run = runShell("printf %s " + word);
    KW_FUZZ_CHECK(WIFEXITED(run.m_nStatus) && WEXITSTATUS(run.m_nStatus) == 0);
    KW_FUZZ_CHECK_EQUAL(path[0] == '-' ? "./" + path : path, run.m_strOutput);
    return 0;
}
