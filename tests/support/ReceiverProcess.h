#ifndef RECEIVER_PROCESS_H
#define RECEIVER_PROCESS_H

#include <sys/types.h>

#include <string>
#include <vector>

// A receiving program (such as lrzsz's rx) run as the far end of a serial
// line: its standard input and output are the given descriptor, its standard
// error goes to a file, and it runs in the given folder.
//
// Owns the process, started at construction: the destructor ends a program
// still running (SIGKILL to that process only) and reaps it. Not for use from
// several threads.
class ReceiverProcess
{
public:
    /// program is a path or a name looked up in PATH.
    ReceiverProcess(const std::string& program, const std::vector<std::string>& arguments, int lineFd,
                    const std::string& folder, const std::string& errorPath);
    ~ReceiverProcess();
    ReceiverProcess(const ReceiverProcess&) = delete;
    ReceiverProcess& operator=(const ReceiverProcess&) = delete;

    /// False when the program was not found or the process could not be made.
    bool isRunning() const { return m_nPid > 0; }
    /// Waits for the program to end. @returns its exit status, 128 + the
    /// signal that ended it, or -1 when it did not end within timeoutMs (it is then killed).
    int wait(int timeoutMs);

private:
    static std::string findProgram(const std::string& program);

    pid_t m_nPid = -1;
};

#endif
