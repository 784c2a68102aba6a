#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "CapturedOutput.h"
#include "ControllerStandIn.h"
#include "Eventually.h"
#include "MCUSessionControler.h"
#include "NoteLog.h"
#include "ScopedTempDir.h"
#include "SerialPeer.h"
#include "core/IKwMutexChecker.h"
#include "core/KwMutex.h"

// Two threads on one session, as during an update: the main thread's
// exchanges and a worker's stop-upload requests.

namespace
{
using Bytes = std::vector<uint8_t>;

const Bytes STOP_UPLOAD_REQUEST{0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0xFF};

// Installed as the lock checker while it lives: tells when a session mutex
// has been taken, so that a test waits for another thread to hold it.
class SessionLockWatch : public IKwMutexChecker
{
public:
    SessionLockWatch() : IKwMutexChecker(0) { KwMutex::setChecker(this); }
    ~SessionLockWatch() override { KwMutex::setChecker(nullptr); }
    SessionLockWatch(const SessionLockWatch&) = delete;
    SessionLockWatch& operator=(const SessionLockWatch&) = delete;

    void onLock(KwMutex*, const char* file, int, uint32_t) override
    {
        if (strcmp(file, "MCUSession") == 0)
            m_bTaken = true;
    }
    void onUnlock(KwMutex*, const char*, int, uint32_t) override {}

    /// @returns whether a session mutex was taken within timeoutMs.
    bool waitUntilTaken(int timeoutMs = 5000) const
    {
        return eventually([this] { return m_bTaken.load(); }, timeoutMs);
    }

private:
    std::atomic<bool> m_bTaken{false};
};

/// @returns how many of the controller's requests are stop-upload requests.
int stopUploadsIn(const ControllerStandIn& controller)
{
    int count = 0;
    for (const Bytes& request : controller.requests())
        count += request == STOP_UPLOAD_REQUEST;
    return count;
}

class MCUSessionSharingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        setNoteLogPath(m_folder.file("MCUUpdateNote.log"));
        m_controler.setDeviceName(m_peer.portPath());
        m_controler.setSerialParams(115200, 8, 0, 0);
        m_controler.setTimeout(1);
    }

    ScopedTempDir m_folder;
    SerialPeer m_peer;
    MCUSessionControler m_controler;
    // What the session prints, of no interest here.
    CapturedOutput m_printed;
};
} // namespace

TEST_F(MCUSessionSharingTest, ExchangesPassOverTheAnswersToTheWorkersRequests)
{
    ASSERT_EQ(1, m_controler.open());
    ControllerStandIn controller(m_peer, {{{0x06, 0x01}, {0xFE, 0x06, 0x02, 0x03, 0x01, 0x02, 0x03, 0x0F, 0xFF}},
                                          {{0x05, 0x01}, {0xFE, 0x05, 0x02, 0x01, 0x01, 0x09, 0xFF}},
                                          {{0x05, 0x07}, {0xFE, 0x05, 0x08, 0x01, 0x00, 0x0E, 0xFF}}});
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            m_controler.stopUpload();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    int exchanged = 0;
    for (int round = 0; round < 10; ++round) {
        std::string version;
        int state = 0;
        exchanged += m_controler.getVersion(version) == 1 && version == "123";
        exchanged += m_controler.getState(state) == 1 && state == 1;
    }
    // The worker's requests go on until one has reached the controller.
    EXPECT_TRUE(eventually([&] { return stopUploadsIn(controller) > 0; })) << "no stop-upload reached the controller";
    stop = true;
    worker.join();
    EXPECT_EQ(20, exchanged);
    // Every frame reached the controller whole: none was cut into by another.
    for (const Bytes& request : controller.requests())
        ASSERT_EQ(7U, request.size());
    EXPECT_GT(stopUploadsIn(controller), 0);
}

TEST_F(MCUSessionSharingTest, CloseWaitsForTheReadInProgress)
{
    ASSERT_EQ(1, m_controler.open());
    SessionLockWatch watch;
    int readResult = -2;
    std::thread reader([&] {
        uint8_t byte = 0;
        readResult = m_controler.RecvCommand(&byte, 1);
    });
    // Only the reader uses the session until then: it holds the mutex for its read.
    EXPECT_TRUE(watch.waitUntilTaken());
    const long long waited = millisecondsOf([&] { EXPECT_EQ(0, m_controler.close()); });
    reader.join();
    // The read ran its whole time-out on the open port, and only then was it closed.
    EXPECT_EQ(0, readResult);
    EXPECT_GE(waited, 600);
}

TEST_F(MCUSessionSharingTest, RequestsAfterCloseFailWithoutEffect)
{
    ASSERT_EQ(1, m_controler.open());
    std::atomic<int> sent{0};
    std::atomic<int> tries{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            sent += m_controler.stopUpload();
            ++tries;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    EXPECT_TRUE(eventually([&] { return sent > 0; })) << "the worker sent no stop-upload";
    EXPECT_EQ(0, m_controler.close());
    const int sentBeforeClose = sent;
    // Several whole tries after the close.
    const int triesAtClose = tries;
    EXPECT_TRUE(eventually([&] { return tries >= triesAtClose + 5; }));
    stop = true;
    worker.join();
    EXPECT_GT(sentBeforeClose, 0);
    EXPECT_LE(sent, sentBeforeClose + 1);
}
