/*
 * Drives a CommandService bound to a Sandbox through its socket, using a raw client that writes
 * one length-prefixed frame, closes its write side and reads the reply a few bytes at a time. Each
 * test makes the service in one mode and then checks the reply bytes, the commands the service
 * recorded and what a command left in the world.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CommandService.h"
#include "Sandbox.h"

namespace
{
using Commands = std::vector<std::string>;
// The value receive gives when poll saw nothing ready in time, kept apart from 0, which means the
// peer ended the connection.
constexpr int kNothing = -1;

// A request frame is the length as four bytes in host order, then the text. On a little-endian
// host, frame("exit 9") is 6,0,0,0 followed by the six characters. A length that disagrees with
// the text makes a bad frame.
std::string frame(uint32_t length, const std::string& text)
{
    return std::string(reinterpret_cast<const char*>(&length), sizeof length) + text;
}

std::string frame(const std::string& text)
{
    return frame(static_cast<uint32_t>(text.size()), text);
}

// A client of the service's socket as a program reaches it, without the
// framework's client in between.
class RawClient
{
public:
    // connected() is false when connect or the single write fails, as when no socket file exists.
    // Shutting the write side down tells the service that no more bytes follow.
    explicit RawClient(const std::string& socketPath, const std::string& request)
        : m_fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        m_bConnected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       write(m_fd, request.data(), request.size()) == static_cast<ssize_t>(request.size());
        shutdown(m_fd, SHUT_WR);
    }
    RawClient(const RawClient&) = delete;
    ~RawClient() { close(m_fd); }

    bool connected() const { return m_bConnected; }

    /// One receive of up to 4 bytes: their count, 0 at the end of the
    /// connection (a reset included), kNothing when nothing came in time.
    int receive(std::string& data, int waitMs = 20000)
    {
        pollfd ready = {m_fd, POLLIN, 0};
        // A poll timeout or error both give kNothing. A recv of -1 after a reset is folded into 0
        // and appends nothing.
        if (poll(&ready, 1, waitMs) != 1)
            return kNothing;
        char bytes[4];
        const ssize_t count = recv(m_fd, bytes, sizeof bytes, 0);
        data.append(bytes, count > 0 ? static_cast<size_t>(count) : 0);
        return count > 0 ? static_cast<int>(count) : 0;
    }

private:
    int m_fd;
    bool m_bConnected = false;
};

// Expects exactly 4 bytes. Copying at most 4 keeps a short reply from being overread; its missing
// bytes stay 0.
int32_t statusOf(const std::string& reply)
{
    int32_t status = 0;
    EXPECT_EQ(sizeof status, reply.size());
    std::memcpy(&status, reply.data(), std::min(reply.size(), sizeof status));
    return status;
}

class CommandServiceTest : public testing::Test
{
protected:
    RawClient send(const std::string& request)
    {
        // The returned prvalue is built straight in the caller's object, so the deleted copy is
        // never needed and the descriptor is closed once.
        return RawClient(m_sandbox.hostPath(CommandService::kSocketPath), request);
    }

    Sandbox m_sandbox;
    std::string m_reply;
};

TEST_F(CommandServiceTest, RunsTheCommandInsideTheSandboxAndAnswersItsStatus)
{
    m_sandbox.writeFile("/mnt/mtd/config/a.xml", "config");
    CommandService service(m_sandbox);
    const std::string command = "cp /mnt/mtd/config/a.xml /mnt/mtd/config/a.xml.bak -f; exit 3";
    // The backup file shows that the command ran against the world's /mnt. The reply is its exit
    // status, 3.
    ASSERT_EQ(4, send(frame(command)).receive(m_reply));
    EXPECT_EQ(3, statusOf(m_reply));
    EXPECT_EQ("config", m_sandbox.readFile("/mnt/mtd/config/a.xml.bak"));
    EXPECT_EQ(Commands{command}, service.commands());
}

TEST_F(CommandServiceTest, ProgramInTheSandboxReachesTheServiceAtItsSystemPath)
{
    CommandService service(m_sandbox);
    // printf writes the frame for "exit 9" (length 6). socat waits up to 20 s after its input ends
    // for the reply, and od prints the four reply bytes as one unsigned number.
    const SandboxResult result = m_sandbox.runShell("printf '\\006\\000\\000\\000exit 9' | socat -t 20 - "
                                                    "UNIX-CONNECT:/var/run/systemd.sock | od -An -tu4 | tr -d ' '");
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("9\n", result.out);
    EXPECT_EQ(Commands{"exit 9"}, service.commands());
}

TEST_F(CommandServiceTest, AbsentServiceHasNoSocket)
{
    CommandService service(m_sandbox, CommandService::Mode::Absent);
    EXPECT_FALSE(m_sandbox.exists(CommandService::kSocketPath));
    EXPECT_FALSE(send(frame("true")).connected());
}

TEST_F(CommandServiceTest, CloseAndFixedModesRunNothing)
{
    {
        // Close records the command but ends the connection with no reply. The inner scope
        // destroys this service before the Fixed one takes the same socket.
        CommandService service(m_sandbox, CommandService::Mode::Close);
        EXPECT_EQ(0, send(frame("mkdir /hd1")).receive(m_reply));
        EXPECT_EQ(Commands{"mkdir /hd1"}, service.commands());
    }
    CommandService service(m_sandbox, CommandService::Mode::Fixed, 0x12345678);
    // Fixed answers its given status without running the command, so /hd1 is never made.
    ASSERT_EQ(4, send(frame("mkdir /hd1")).receive(m_reply));
    EXPECT_EQ(0x12345678, statusOf(m_reply));
    EXPECT_FALSE(m_sandbox.exists("/hd1"));
}

TEST_F(CommandServiceTest, SilenceHoldsTheConnectionUntilStopped)
{
    CommandService service(m_sandbox, CommandService::Mode::Silence);
    RawClient client = send(frame("true"));
    // Nothing arrives within 300 ms. stop then ends the held connection and removes the socket.
    EXPECT_EQ(kNothing, client.receive(m_reply, 300));
    service.stop();
    EXPECT_EQ(0, client.receive(m_reply));
    EXPECT_EQ(Commands{"true"}, service.commands());
    EXPECT_FALSE(m_sandbox.exists(CommandService::kSocketPath));
}

TEST_F(CommandServiceTest, SplitReplyComesInTwoHalves)
{
    CommandService service(m_sandbox, CommandService::Mode::SplitReply);
    RawClient client = send(frame("exit 7"));
    // Both halves append to m_reply, which then holds the whole 4-byte status.
    ASSERT_EQ(2, client.receive(m_reply));
    ASSERT_EQ(2, client.receive(m_reply));
    EXPECT_EQ(7, statusOf(m_reply));
}

TEST_F(CommandServiceTest, BadFramesCloseTheConnectionAndTheServiceGoesOn)
{
    // The cases are a zero length, a 1000-byte command, a length prefix cut to 2 bytes, and a
    // length of 10 with only 2 bytes sent. Each must be closed with no reply and nothing recorded.
    const std::string cases[] = {frame(0, ""), frame(1000, std::string(1000, 'x')), std::string(2, '\1'),
                                 frame(10, "ls")};
    CommandService service(m_sandbox, CommandService::Mode::Fixed, 5);
    for (const std::string& bad : cases)
        EXPECT_EQ(0, send(bad).receive(m_reply)) << bad.size() << " bytes";
    EXPECT_TRUE(service.commands().empty());
    EXPECT_TRUE(m_reply.empty());

    // A command of exactly the maximum length is still taken, which also shows that the bad frames
    // did not stop the service.
    const std::string longest(CommandService::kMaxCommandLength, 'x');
    ASSERT_EQ(4, send(frame(longest)).receive(m_reply));
    EXPECT_EQ(5, statusOf(m_reply));
    EXPECT_EQ(Commands{longest}, service.commands());
}
} // namespace
