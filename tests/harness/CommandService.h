#ifndef KW_COMMAND_SERVICE_H
#define KW_COMMAND_SERVICE_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Sandbox;

// The camera's command service, for tests: a Unix stream server on
// <world>/var/run/systemd.sock, served by a thread of the test process, one
// connection at a time.
//
// Per connection it reads one request (a 32-bit length n in host byte order,
// 1 to 999, then n bytes of command text), logs the text and acts as its
// mode says. A length of 0 or above 999, a frame cut short, or a request not
// complete within 5 s closes the connection without logging. The reply is
// one signed 32-bit status in host byte order. The program under test and
// the service run on the same machine (or the same emulated camera), so the
// byte orders agree.
//
// The log and the hook are guarded by m_mutex; everything else belongs to
// the service thread until stop, which is safe to call more than once.
class CommandService
{
public:
    enum class Mode
    {
        Run,        // runs the text with /bin/sh -c in the sandbox; answers the
                    // shell's status (Sandbox::runShell: 0..255, 128+signal, -1
                    // when the run was killed at the sandbox's time limit)
        Absent,     // no socket at all: a client's connect fails
        Close,      // closes the connection without a reply
        Fixed,      // answers the fixed status without running anything
        Silence,    // never answers; holds the connection until stopped
        SplitReply, // as Run, but sends the status as 2 bytes, a pause, 2 bytes
    };

    static constexpr const char* kSocketPath = "/var/run/systemd.sock";
    static constexpr uint32_t kMaxCommandLength = 999;
    static constexpr std::chrono::milliseconds kSplitPause{200};

    /// Starts serving (except Absent); throws std::runtime_error when the socket cannot be made.
    explicit CommandService(const Sandbox& sandbox, Mode mode = Mode::Run, int32_t fixedStatus = 0);
    ~CommandService();
    CommandService(const CommandService&) = delete;
    CommandService& operator=(const CommandService&) = delete;

    /// The command texts received so far, in order of arrival.
    std::vector<std::string> commands() const;
    /// In Run mode, calls hook with each command text just before it runs,
    /// on the service's thread: a test acts there as another program would
    /// between a client's checks and its command (changing the file copied).
    void beforeEachRun(std::function<void(const std::string& command)> hook);
    /// Closes the socket and every held connection, ends the thread, removes the socket file.
    void stop();

private:
    void serve();
    void answer(int connection);
    /// Reads exactly size bytes; false on end of input, error, the 5 s limit or stop.
    bool readExactly(int connection, void* buffer, size_t size) const;
    /// Sends the status whole, or split with a pause.
    void reply(int connection, int32_t status) const;

    const Sandbox& m_sandbox;
    const Mode m_mode;
    const int32_t m_nFixedStatus;
    std::string m_strSocketPath;
    int m_nListenFd = -1;
    int m_stopPipe[2] = {-1, -1};
    std::vector<int> m_heldConnections;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_commands;
    std::function<void(const std::string&)> m_beforeRun;
};

#endif
