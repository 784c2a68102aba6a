/*
 * Tests MCUUpdater's pure decisions and UpdateResults' per-kind tally, then runs whole update
 * tries against a SimulatedController on a pseudo-terminal. The decisions are masking a hardware
 * text, and choosing whether to update from two version triples plus the image's force and
 * higher-version flags. Each try gets a fresh controller, a freshly configured updater and
 * captured output. The test then checks the kinds of request the controller recorded, and the note
 * log's lines in their order. Tests change the fixture's entry, which describes the image the
 * updater is given, before calling runTry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FirmwareVersion.h"
#include "LogLines.h"
#include "MCUUpdater.h"
#include "NoteLog.h"
#include "ScopedTempDir.h"
#include "SerialPeer.h"
#include "SimulatedController.h"
#include "TestFiles.h"
#include "UpdateFileInfo.h"
#include "UpdateResults.h"

// One update try against a simulated controller on a pseudo-terminal (the
// platform layer answers the line status), and the decisions it is made of.
// The updater's worker notes its own requests while the try goes on, so the
// try's notes are checked in their order, not as neighbours.

namespace
{
using Kind = ControllerStandIn::Kind;

// The fields are set directly, so cases can be written as plain triples.
FirmwareVersion version(uint8_t major, uint8_t minor, uint8_t patch)
{
    FirmwareVersion value;
    value.m_nMajor = major;
    value.m_nMinor = minor;
    value.m_nPatch = patch;
    return value;
}

// Builds only the fields that needsUpdate reads: the image's version and its two flags.
UpdateFileInfo imageInfo(const FirmwareVersion& imageVersion, bool force, bool higher)
{
    UpdateFileInfo info;
    info.setFirmwareVersion(imageVersion);
    info.setForceUpdate(force);
    info.setHigherVersion(higher);
    return info;
}

// A try with the session's shortest read time-out (500 ms) and no wait
// before it; the simulated controller reports hardware 12 34 56 and version 1.2.3.
class MCUUpdaterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        setNoteLogPath(m_dir.file("MCUUpdateNote.log"));
        // The image holds the hardware bytes in the opposite order.
        m_entry.setArmType(2);
        m_entry.setArmName("MainMCU");
        m_entry.setImagePath(m_dir.file("fw.bin"));
        // This is compared with the controller's bytes shown as hex digits: controller bytes 12 34
        // 56 read as "123456".
        m_entry.setHardwareInfo("123456");
        m_entry.setFirmwareVersion(version(1, 2, 3));
        // With equal versions and only the higher-version flag set, needsUpdate says no. The
        // default try therefore ends with "Do not need update".
        m_entry.setHigherVersion(true);
    }

    // The default log path is restored so later tests do not write into this test's deleted
    // folder.
    void TearDown() override { setNoteLogPath(NOTE_LOG_PATH); }

    /// One try against a controller of the behaviour. @returns run's result.
    int runTry(const SimulatedController::Behaviour& behaviour)
    {
        m_controller.reset(); // one controller on the line at a time
        m_controller = std::make_unique<SimulatedController>(m_peer, behaviour, m_dir.path());
        MCUUpdater updater;
        updater.setFileInfo(m_entry);
        updater.setDeviceName(m_peer.portPath());
        updater.setSerialParams(115200, 8, 0, 0);
        updater.setTimeout(0);
        CapturedOutput captured;
        const int result = updater.run();
        m_printed = captured.text();
        EXPECT_TRUE(m_controller->waitUntilRead());
        return result;
    }

    std::vector<Kind> kinds() const { return m_controller->requestKinds(); }
    // Returns how many recorded requests were of the given kind.
    size_t count(const Kind& kind) const
    {
        const std::vector<Kind> all = kinds();
        return static_cast<size_t>(std::count(all.begin(), all.end(), kind));
    }
    std::string notes() const { return readBytes(m_dir.file("MCUUpdateNote.log")); }

    ScopedTempDir m_dir;
    SerialPeer m_peer;
    UpdateFileInfo m_entry;
    std::unique_ptr<SimulatedController> m_controller;
    std::string m_printed;
};
} // namespace

TEST(MCUUpdaterDecisionTest, MaskAndsEachPairOfDigits)
{
    const struct
    {
        const char* text;
        const char* mask;
        const char* masked;
    } cases[] = {
        {"123456", "ff00f0", "120050"}, {"123456", "", "123456"},   {"ABCDEF", "ffffff", "abcdef"},
        {"12345", "fffff", "123405"},   {"123456", "ff", "120000"}, {"", "ff", ""},
    };
    // Pairs of hex digits are ANDed, and the result is lowercase. An odd tail digit pads to a
    // pair: "5" & "f" gives "05". Pairs missing from the mask count as 00: "123456" & "ff" gives
    // "120000". An empty mask leaves the text unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(c.masked, MCUUpdater::applyMask(c.text, c.mask)) << c.text << " & " << c.mask;
}

TEST(MCUUpdaterDecisionTest, VersionsCompareAsTriples)
{
    const struct
    {
        FirmwareVersion current;
        FirmwareVersion image;
        bool force;
        bool higher;
        bool update;
    } cases[] = {
        {version(1, 2, 3), version(1, 2, 3), true, false, true},
        {version(1, 2, 3), version(1, 2, 3), false, true, false},
        {version(1, 2, 3), version(1, 2, 4), false, true, true},
        {version(1, 2, 4), version(1, 2, 3), false, true, false},
        {version(1, 2, 4), version(1, 2, 3), false, false, true}, // a downgrade
        {version(1, 2, 3), version(1, 2, 3), false, false, false},
        // The texts 2001 and 1100 would have it the other way round.
        {version(2, 0, 0), version(1, 10, 0), false, true, false},
        {version(1, 10, 0), version(2, 0, 0), false, true, true},
        // Compared as texts, 1100 would come before 123.
        {version(1, 2, 3), version(1, 10, 0), false, true, true},
        {version(1, 10, 0), version(1, 2, 3), false, true, false},
        // Both texts read 1123.
        {version(11, 2, 3), version(1, 12, 3), false, false, true},
    };
    // A forced update always proceeds. With only the higher flag set, it proceeds only for a
    // strictly greater image. With neither flag, it proceeds whenever the two triples differ,
    // including downgrades. Triples compare part by part, so 1.10.0 is above 1.2.3.
    for (const auto& c : cases)
        EXPECT_EQ(c.update, MCUUpdater::needsUpdate(c.current, imageInfo(c.image, c.force, c.higher)))
            << c.current.text() << " -> " << c.image.text() << " force " << c.force << " higher " << c.higher;
}

TEST(UpdateResultsTest, AKindIsServedWhenAnyOfItsImagesWas)
{
    UpdateResults none;
    // With nothing marked, everything counts as served.
    EXPECT_EQ(1, none.allServed());

    UpdateResults failedFirst;
    failedFirst.markFailure(2);
    failedFirst.markSuccess(2);
    // A kind with one success is served, whichever order its success and failure came in.
    EXPECT_EQ(1, failedFirst.allServed());

    UpdateResults servedFirst;
    servedFirst.markSuccess(2);
    servedFirst.markFailure(2);
    EXPECT_EQ(1, servedFirst.allServed());

    UpdateResults twoKinds;
    twoKinds.markSuccess(2);
    twoKinds.markFailure(3);
    // Kind 3 has only a failure, so the tally as a whole is not served.
    EXPECT_EQ(0, twoKinds.allServed());
}

TEST_F(MCUUpdaterTest, NoUpdateNeededSwitchesUploadsOnAfterTheWorkerIsGone)
{
    SimulatedController::Behaviour behaviour;
    behaviour.answersWorker = true;
    ASSERT_EQ(1, runTry(behaviour));
    // writtenInOrder requires the pieces to appear in this order, with other notes allowed between
    // them.
    EXPECT_TRUE(writtenInOrder(notes(), {"Cur FileVer: 123   Update FileVer: 123  ForceUpdate=0 HigherVer=1\n",
                                         "Do not need update....\n"}));
    // The uploads end switched on: no stop-upload follows the start-upload.
    const std::vector<Kind> all = kinds();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(SimulatedController::START_UPLOAD, all.back());
    EXPECT_EQ(1U, count(SimulatedController::START_UPLOAD));
    EXPECT_EQ(0U, count(SimulatedController::SET_TO_BOOT));
}

TEST_F(MCUUpdaterTest, AnswersAfterNoiseOrLateStillCount)
{
    SimulatedController::Behaviour garbage;
    garbage.garbageFirst = true;
    SimulatedController::Behaviour wrongFrame;
    wrongFrame.wrongFrameFirst = true;
    wrongFrame.answersWorker = true;
    SimulatedController::Behaviour late;
    late.answerDelay = std::chrono::milliseconds(300);
    // The same fixture is reused for each behaviour; runTry replaces the controller every time.
    for (const auto& behaviour : {garbage, wrongFrame, late}) {
        EXPECT_EQ(1, runTry(behaviour));
        EXPECT_NE(std::string::npos, notes().find("Do not need update....\n"));
    }
}

TEST_F(MCUUpdaterTest, AHardwareMismatchEndsTheTryBeforeTheVersion)
{
    SimulatedController::Behaviour behaviour;
    behaviour.hardwareInfo = {0x12, 0x34, 0x57};
    // A last byte of 57 against the expected 56 ends the try before any version request is made.
    EXPECT_EQ(0, runTry(behaviour));
    EXPECT_TRUE(writtenInOrder(notes(), {"Cur HardwareInfo: 123457\n", "Update HardwareInfo: 123456\n"}));
    EXPECT_EQ(0U, count(SimulatedController::VERSION));

    // Under a mask that leaves the differing digit out they match.
    m_entry.setHardwareInfoMask("fffff0");
    EXPECT_EQ(1, runTry(behaviour));
    EXPECT_EQ(1U, count(SimulatedController::VERSION));
}

TEST_F(MCUUpdaterTest, ASilentControllerFailsAfterTenHardwareRequests)
{
    SimulatedController::Behaviour behaviour;
    behaviour.silentKinds = {SimulatedController::HARDWARE_INFO};
    // An unanswered hardware request is repeated up to ten times, then the try fails without
    // asking for the version.
    EXPECT_EQ(0, runTry(behaviour));
    EXPECT_EQ(10U, count(SimulatedController::HARDWARE_INFO));
    EXPECT_EQ(0U, count(SimulatedController::VERSION));
}

TEST_F(MCUUpdaterTest, AnUpdateSignalOfNotReadyFailsWithoutATransfer)
{
    // Forcing the update reaches the boot and update-signal steps whatever the versions are.
    m_entry.setForceUpdate(true);
    SimulatedController::Behaviour behaviour;
    behaviour.updateByte = 2;
    EXPECT_EQ(0, runTry(behaviour));
    EXPECT_EQ(1U, count(SimulatedController::SET_TO_BOOT));
    EXPECT_EQ(1U, count(SimulatedController::UPDATE));
    EXPECT_EQ(std::string::npos, notes().find("MCUUpdater X modem start....\n"));
    std::vector<unsigned char> image;
    // No image transfer took place, so the controller holds no received image.
    EXPECT_FALSE(m_controller->receivedImage(image));
}

TEST_F(MCUUpdaterTest, AControllerThatNeverBootsGetsFiveSetToBootRequests)
{
    m_entry.setForceUpdate(true);
    SimulatedController::Behaviour behaviour;
    behaviour.bootsOnRequest = false;
    EXPECT_EQ(0, runTry(behaviour));
    // A controller that never boots leads to five set-to-boot requests, each followed by one state
    // check, and no update request.
    EXPECT_EQ(5U, count(SimulatedController::SET_TO_BOOT));
    EXPECT_EQ(5U, count(SimulatedController::STATE));
    EXPECT_EQ(0U, count(SimulatedController::UPDATE));
    size_t passes = 0;
    // Searching again from one past each hit counts every "Not boot state" line, one per failed
    // state check.
    for (size_t at = m_printed.find("Not boot state. retry. (wait 1s) \n"); at != std::string::npos;
         at = m_printed.find("Not boot state. retry. (wait 1s) \n", at + 1))
        ++passes;
    EXPECT_EQ(5U, passes);
}
