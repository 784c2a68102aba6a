/*
 * Sends generated images from XmodemSender to an external rx process that runs in a scoped
 * temporary folder. The received file must equal the image padded to whole blocks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "LineRelay.h"
#include "NoteLog.h"
#include "PseudoTerminal.h"
#include "ReceiverProcess.h"
#include "ScopedTempDir.h"
#include "XmodemImage.h"
#include "XmodemSender.h"

namespace
{
// One minute bounds both the sender's thread and the rx process, so a stalled transfer fails the
// test instead of hanging it.
constexpr int TRANSFER_LIMIT_MS = 60000;

// Images sent to lrzsz's rx, the reference XMODEM-1K receiver, started as
// "rx -c" (CRC-16) at the far end of the sender's pseudo-terminal, through a
// LineRelay. The line runs at the pseudo-terminal's full speed.
class XmodemRxTest : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        ASSERT_TRUE(m_line.isOpen());
        // The sender's notes go into the test's folder during the test, and TearDown points the
        // note log back at its default path.
        setNoteLogPath(m_dir.file("MCUUpdateNote.log"));
        ASSERT_EQ(1, m_sender.open(m_line.slavePath()));
        ASSERT_EQ(1, m_sender.setBaudRate(115200));
        ASSERT_EQ(1, m_sender.setDataBits(8));
        ASSERT_EQ(1, m_sender.setStopBits(0));
        ASSERT_EQ(1, m_sender.setParity(0));
    }

    void TearDown() override { setNoteLogPath(NOTE_LOG_PATH); }

    ScopedTempDir m_dir;
    PseudoTerminal m_line;
    XmodemSender m_sender;
};

TEST_P(XmodemRxTest, DeliversTheImageFollowedOnlyByPadding)
{
    const std::vector<unsigned char> image = makeXmodemImage(GetParam());
    const std::string imagePath = writeXmodemImage(m_dir.file("image.bin"), image);

    LineRelay relay(m_line.master());
    ASSERT_TRUE(relay.isRunning());
    // rx runs in the temporary folder, so its relative output name lands next to the image. The
    // relay and rx are started before sending begins.
    ReceiverProcess rx("rx", {"-c", "-q", "received.bin"}, relay.receiverEnd(), m_dir.path(), m_dir.file("rx.log"));
    ASSERT_TRUE(rx.isRunning()) << "rx (lrzsz) is needed";
    // sendFile blocks until the transfer ends, so it runs on its own thread, which lets the test
    // bound it with wait_for.
    std::future<int> sending = std::async(std::launch::async, [&] { return m_sender.sendFile(imagePath); });

    ASSERT_EQ(std::future_status::ready, sending.wait_for(std::chrono::milliseconds(TRANSFER_LIMIT_MS)));
    EXPECT_EQ(XmodemSender::SEND_OK, sending.get());
    EXPECT_EQ(0, rx.wait(TRANSFER_LIMIT_MS));
    // rx keeps the zero padding of the last block, so the expected file is the padded image.
    EXPECT_EQ(padXmodemImage(image), readXmodemImage(m_dir.file("received.bin")));
}

// The sizes cover an empty image, less than one block, exactly one block, one byte over, and 257
// blocks, which wraps the 8-bit block number.
INSTANTIATE_TEST_SUITE_P(ImageSizes, XmodemRxTest,
                         ::testing::Values(0, 1, 1023, 1024, 1025, 256 * 1024 + 1),
                         [](const ::testing::TestParamInfo<size_t>& size) { return std::to_string(size.param) + "Bytes"; });
} // namespace
