// Pelorin run as built, in a sandbox: the controller is simulated on a
// pseudo-terminal bound in as the configured device, the watchdog is the
// platform layer's /dev/gpio_wtd, and the note log and the success marker
// land in the sandbox's world.
//
// The whole-run cases take the tool's real waits (5 s between tries, 20 s
// between attempts, the watchdog's 12 s); each case has a world of its own,
// so that they can run side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "FirmwareImage.h"
#include "LogLines.h"
#include "PlatformLog.h"
#include "Sandbox.h"
#include "ScopedTempDir.h"
#include "SerialPeer.h"
#include "SimulatedController.h"
#include "UpdateConfigText.h"

namespace
{
using Bytes = std::vector<uint8_t>;

const std::string USAGE = "usage:[exe][Type][MCUUpdateConfigFile][MCUUpdateFilePath][Timeout]\n";
const std::string BANNER = "========================\n Pelorin Ver 2.10 \n========================\n";
const std::string NOTE_LOG = "/mnt/mtd/log/MCUUpdateNote.log";
const std::string WORK_DIR = "/mnt/mtd/app";
const std::string MARKER = WORK_DIR + "/MCUUpdateSuccess";
const std::string CONFIG = "/mnt/mtd/update/MCUUpdate.xml";
const std::string IMAGE_DIR = "/mnt/mtd/update/";
const std::string DEVICE = "/dev/ttyS1";
const std::string WATCHDOG = "/dev/gpio_wtd";
const std::string FAILED = "update failed!\n\n\n\n";
const std::string SUCCEEDED = "update seccess!\n\n\n\n";

// The image's version 1.2.4 at 0x100, its hardware information at 0x200.
constexpr size_t VERSION_AT = 0x100;
constexpr size_t HARDWARE_AT = 0x200;
const Bytes IMAGE_VERSION_BYTES{0x04, 0x02, 0x01};
// The controller reports 12 34 56 78; the image holds its bytes the other
// way round, with a third byte that only the mask leaves out.
const Bytes CONTROLLER_HARDWARE{0x12, 0x34, 0x56, 0x78};
const Bytes IMAGE_HARDWARE_BYTES{0x78, 0x5F, 0x34, 0x12};
const std::string HARDWARE_MASK = "fffff0ff";

size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

/// The kicker looks every 2 s for more than 10 whole seconds of uptime since
/// its last kick: the kicks come 10 to 12 s apart, and a busy machine adds a little.
void expectKickInterval(double seconds)
{
    EXPECT_GE(seconds, 10.0);
    EXPECT_LE(seconds, 14.0);
}

double secondsBetween(ControllerStandIn::Clock::time_point from, ControllerStandIn::Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

class PelorinTest : public ::testing::Test
{
protected:
    PelorinTest()
    {
        m_sandbox.makeFolder("/mnt/mtd/log");
        m_sandbox.makeFolder(WORK_DIR);
        m_sandbox.writeFile(WATCHDOG, "");
        m_sandbox.bindDevice(m_peer.portPath(), DEVICE);
        m_sandbox.setTimeLimit(std::chrono::seconds(200));
    }

    SandboxResult run(const std::vector<std::string>& args) { return m_sandbox.run(KW_PROGRAM_PELORIN, args, WORK_DIR); }

    /// Type 1 with the sandbox's configuration and image directory.
    SandboxResult runType(const std::string& type, const std::string& timeout = "1")
    {
        return run({type, CONFIG, IMAGE_DIR, timeout});
    }

    void writeConfig(const std::vector<XmlAttributes>& items, const std::string& device = DEVICE)
    {
        m_sandbox.writeFile(CONFIG, updateConfigText(updateParam(device), items));
    }

    /// The main controller's image and its item; returns the image.
    std::vector<unsigned char> writeMainImage(size_t size, const XmlAttributes& optional = {{"HigherVersion", "true"}})
    {
        const std::vector<unsigned char> image =
            firmwareImage(size, VERSION_AT, IMAGE_VERSION_BYTES, HARDWARE_AT, IMAGE_HARDWARE_BYTES);
        m_sandbox.writeFile(IMAGE_DIR + "fw.bin", std::string(image.begin(), image.end()));
        XmlAttributes options = {{"hardwareInfoMask", HARDWARE_MASK}};
        options.insert(options.end(), optional.begin(), optional.end());
        writeConfig({updateItem(2, "MainMCU", "fw.bin", "0x100", "200", 4, options)});
        return image;
    }

    std::string noteLog() const { return m_sandbox.exists(NOTE_LOG) ? m_sandbox.readFile(NOTE_LOG) : "<none>"; }

    std::vector<PlatformRecord> kicks() const
    {
        std::vector<PlatformRecord> records;
        for (const PlatformRecord& record : m_sandbox.platformRecords())
            if (record.device == WATCHDOG)
                records.push_back(record);
        return records;
    }

    Sandbox m_sandbox;
    SerialPeer m_peer;
    ScopedTempDir m_bootLoaderDir;
};
} // namespace

TEST_F(PelorinTest, AWrongCommandLineGivesTheUsageAndLeavesTheNoteLogAlone)
{
    m_sandbox.writeFile(NOTE_LOG, "notes of an earlier run\n");
    const std::vector<std::vector<std::string>> commandLines = {
        {"1", CONFIG, IMAGE_DIR},
        {"1", CONFIG, IMAGE_DIR, "1", "1"},
        {"1", CONFIG, IMAGE_DIR, "-1"},
        // Within 32 bits, as on the camera: this is no small positive time-out.
        {"1", CONFIG, IMAGE_DIR, "-4294967295"},
    };
    for (const auto& args : commandLines) {
        SCOPED_TRACE(args.size() > 3 ? args[3] : "three arguments");
        const SandboxResult result = run(args);
        EXPECT_EQ(255, result.status) << result.err;
        EXPECT_EQ(USAGE, result.out);
        EXPECT_EQ("notes of an earlier run\n", noteLog());
    }
}

TEST_F(PelorinTest, OtherTypesGiveTheBannerOnly)
{
    writeMainImage(4096);
    // 4294967297 and -4294967295 would wrap to 1 in 64 bits; the camera reads
    // them as its long's limits.
    for (const std::string type : {"4", "0", "abc", "4294967297", "-4294967295"}) {
        SCOPED_TRACE(type);
        const SandboxResult result = runType(type);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(BANNER, result.out);
        EXPECT_EQ(BANNER, noteLog());
    }
    EXPECT_TRUE(m_peer.receiveAll(100).empty());
    EXPECT_TRUE(kicks().empty());
}

TEST_F(PelorinTest, RebootAndResetPutExactlyTheirFrameOnTheLine)
{
    writeMainImage(4096);
    const struct
    {
        const char* type;
        Bytes frame;
    } cases[] = {
        {"2", {0xFE, 0x01, 0x10, 0x04, 0x00, 0x0F, 0x00, 0x00, 0x24, 0xFF}},
        {"3", {0xFE, 0x01, 0x10, 0x04, 0x00, 0x29, 0x00, 0x00, 0x3E, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const SandboxResult result = runType(c.type);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.frame, m_peer.receiveAll(300));
        EXPECT_EQ(0U, result.out.find(BANNER));
    }
    EXPECT_TRUE(kicks().empty());
}

TEST_F(PelorinTest, RebootOnAMissingDeviceNotesOnlyTheLineSettings)
{
    writeMainImage(4096);
    writeConfig({updateItem(2, "MainMCU", "fw.bin", "0x100", "200", 4)}, "/dev/ttyS9");
    const SandboxResult result = runType("2");
    EXPECT_EQ(0, result.status) << result.err;
    const std::string expected =
        BANNER + " m_strDeviceName = /dev/ttyS9\n m_nBaudrate = 115200\n m_nDatabits = 8\n m_nStopbits = 0\n m_nParity = 0\n ";
    EXPECT_EQ(expected, result.out);
    EXPECT_EQ(expected, noteLog());
}

TEST_F(PelorinTest, AnUpdateThatCannotStartRemovesAnEarlierMarker)
{
    m_sandbox.writeFile(MARKER, "");
    const SandboxResult result = runType("1");
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(BANNER, result.out);
    EXPECT_FALSE(m_sandbox.exists(MARKER));
    EXPECT_TRUE(kicks().empty());
}

TEST_F(PelorinTest, AFullUpdateDeliversTheImageIntact)
{
    const std::vector<unsigned char> image = writeMainImage(10 * 1024 + 1);
    SimulatedController::Behaviour behaviour;
    behaviour.hardwareInfo = CONTROLLER_HARDWARE;
    behaviour.answersWorker = true;
    SimulatedController controller(m_peer, behaviour, m_bootLoaderDir.path());

    const SandboxResult result = runType("1");
    EXPECT_EQ(0, result.status) << result.err;
    std::vector<unsigned char> received;
    ASSERT_TRUE(controller.receivedImage(received)) << result.out;
    EXPECT_EQ(padXmodemImage(image), received);
    EXPECT_TRUE(m_sandbox.exists(MARKER));

    const std::string notes = noteLog();
    EXPECT_EQ(0U, notes.find(BANNER));
    EXPECT_EQ(1U, countOf(notes, "____start GThreadWatchdog thread\n"));
    // The update's notes in their order; the kicker's and the worker's notes
    // may come between any two of them.
    EXPECT_TRUE(writtenInOrder(notes, {"================== PelorinImpl =================\n",
                                       "The Update ARMName :MainMCU ,File Name :/mnt/mtd/update/fw.bin\n",
                                       " m_strDeviceName = /dev/ttyS1\n m_nBaudrate = 115200\n",
                                       "MCUUpdater clean Buffer....\n",
                                       "MCUUpdater get HardwareInfo....\n",
                                       "Cur HardwareInfo: 12345678\n",
                                       "Update HardwareInfo: 12345f78\n",
                                       "MCUUpdater get Version....\n",
                                       "MCUUpdater check need update....\n",
                                       "Cur FileVer: 123   Update FileVer: 124  ForceUpdate=0 HigherVer=1\n",
                                       "MCUUpdater set MCU to boot....\n",
                                       "MCUUpdater get update signal....\n",
                                       "MCUUpdater X modem start....\n",
                                       "Xmodem start !! \n",
                                       "send flie success !(/mnt/mtd/update/fw.bin)\n",
                                       SUCCEEDED}));
    EXPECT_EQ(1U, countOf(notes, "================== PelorinImpl"));
    EXPECT_EQ(0U, countOf(notes, FAILED));
    // The boot loader was asked for once it reported its boot state.
    const std::vector<ControllerStandIn::Kind> kinds = controller.requestKinds();
    std::string sequence;
    for (const ControllerStandIn::Kind& kind : kinds)
        sequence += std::to_string(kind.first) + "/" + std::to_string(kind.second) + " ";
    SCOPED_TRACE(sequence);
    const auto setToBoot = std::find(kinds.begin(), kinds.end(), SimulatedController::SET_TO_BOOT);
    ASSERT_NE(kinds.end(), setToBoot);
    EXPECT_EQ(setToBoot, std::find(kinds.begin(), setToBoot, SimulatedController::UPDATE));
    EXPECT_EQ(SimulatedController::UPDATE, kinds.back());
}

TEST_F(PelorinTest, AControllerThatNeverReachesItsBootLoaderFailsBothAttempts)
{
    m_sandbox.writeFile(MARKER, "");
    writeMainImage(4096, {{"ForceUpdate", "true"}});
    SimulatedController::Behaviour behaviour;
    behaviour.hardwareInfo = CONTROLLER_HARDWARE;
    // Its boot loader never reports ready.
    behaviour.updateByte = 1;
    SimulatedController controller(m_peer, behaviour, m_bootLoaderDir.path());

    const auto started = std::chrono::steady_clock::now();
    const SandboxResult result = runType("1", "0");
    const double runSeconds = secondsBetween(started, std::chrono::steady_clock::now());
    EXPECT_TRUE(controller.waitUntilRead());
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_FALSE(m_sandbox.exists(MARKER));
    EXPECT_EQ(2U, countOf(result.out, FAILED));
    EXPECT_EQ(0U, countOf(result.out, SUCCEEDED));
    EXPECT_EQ(2U, countOf(result.out, "\nThe File MainMCU Update Fail,Update Next\n\n"));
    EXPECT_EQ(12U, countOf(result.out, "MCUUpdater clean Buffer....\n"));
    std::vector<unsigned char> received;
    EXPECT_FALSE(controller.receivedImage(received));

    // Six tries 5 s apart in each attempt, the attempts 20 s apart: the line
    // is quiet for longer than a try's own pauses only between them.
    const std::vector<ControllerStandIn::Request> requests = controller.requests();
    std::vector<double> pauses;
    for (size_t i = 1; i < requests.size(); ++i) {
        const double pause = secondsBetween(requests[i - 1].time, requests[i].time);
        if (pause > 3.5)
            pauses.push_back(pause);
    }
    ASSERT_EQ(11U, pauses.size());
    // The times are when each request was seen, so one seen a little late
    // shortens the next pause by as much: allow 100 ms of such jitter.
    for (size_t i = 0; i < pauses.size(); ++i) {
        const bool betweenAttempts = i == 5;
        EXPECT_GE(pauses[i], betweenAttempts ? 19.9 : 4.9) << i;
        EXPECT_LT(pauses[i], betweenAttempts ? 24.0 : 8.0) << i;
    }

    // The watchdog was kicked about every 12 s, the first time about 12 s in.
    const std::vector<PlatformRecord> kicked = kicks();
    ASSERT_GE(kicked.size(), static_cast<size_t>(runSeconds / 12.0) - 1) << runSeconds;
    for (size_t i = 0; i < kicked.size(); ++i) {
        EXPECT_FALSE(kicked[i].failed);
        EXPECT_EQ(0xC028670Eu, kicked[i].request);
        if (i > 0)
            expectKickInterval(kicked[i].time - kicked[i - 1].time);
    }
}

TEST_F(PelorinTest, ImagesThatCannotBeReadCountAsFailures)
{
    // The directory argument lacks its "/": the image path is /mnt/mtd/updatefw.bin.
    writeMainImage(4096);
    const SandboxResult result = run({"1", CONFIG, "/mnt/mtd/update", "1"});
    EXPECT_EQ(0, result.status) << result.err;
    // Why the image is skipped is said on standard error, once per attempt;
    // it is no note, so neither the note log nor standard output holds it.
    const std::string skipped = "The File MainMCU (/mnt/mtd/updatefw.bin) is skipped: can not open the image\n";
    EXPECT_EQ(skipped + skipped, result.err);
    EXPECT_TRUE(writtenInOrder(noteLog(), {BANNER, FAILED, FAILED}));
    EXPECT_EQ(std::string::npos, noteLog().find("is skipped")) << noteLog();
    EXPECT_EQ(std::string::npos, result.out.find("is skipped")) << result.out;
    EXPECT_EQ(0U, countOf(result.out, SUCCEEDED));
    EXPECT_FALSE(m_sandbox.exists(MARKER));
    EXPECT_TRUE(m_peer.receiveAll(100).empty());
}

TEST_F(PelorinTest, TheWatchdogKickerOpensOneDeviceAndStopsPromptly)
{
    const SandboxResult result =
        m_sandbox.run(KW_PROGRAM_WATCHDOG_PROBE, {"fds", "start", "fds", "start", "fds", "stop", "fds"});
    EXPECT_EQ(0, result.status) << result.err;
    SCOPED_TRACE(result.out);
    // The thread's own note may come anywhere after the first start.
    EXPECT_TRUE(writtenInOrder(result.out, {"fds=\n", "open(\"/dev/gpio_wtd\",O_WRONLY) success\n", "start=0\n",
                                            "fds=", "open(\"/dev/gpio_wtd\",O_WRONLY) success\n",
                                            "start GThreadWatchdog failed,\tGThreadWatchdog is running..\n",
                                            "start=-11\n", "fds=", "stop=0 ", "fds=\n"}));
    // The second start neither keeps a descriptor of its own nor swaps the
    // running thread's: one and the same descriptor before and after it.
    std::vector<std::string> descriptors;
    for (size_t at = result.out.find("fds="); at != std::string::npos; at = result.out.find("fds=", at + 1))
        descriptors.push_back(result.out.substr(at + 4, result.out.find('\n', at) - at - 4));
    ASSERT_EQ(4U, descriptors.size());
    EXPECT_EQ(1U, countOf(descriptors[1], " "));
    EXPECT_EQ(descriptors[1], descriptors[2]);
    // Stopped within one 2 s pause, before any kick was due, and the device closed.
    const size_t stop = result.out.find("stop=0 ");
    ASSERT_NE(std::string::npos, stop);
    EXPECT_LE(std::stoi(result.out.substr(stop + 7)), 2500);
    EXPECT_EQ("", descriptors[3]);
    EXPECT_TRUE(kicks().empty());
    EXPECT_EQ("____start GThreadWatchdog thread\n", noteLog());
}

TEST_F(PelorinTest, AMissingWatchdogDeviceGivesTheOpenError)
{
    Sandbox bare;
    bare.makeFolder("/mnt/mtd/log");
    const SandboxResult result = bare.run(KW_PROGRAM_WATCHDOG_PROBE, {"start", "stop"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(0U, result.out.find("open(\"/dev/gpio_wtd\",O_WRONLY) error\nstart=-12\n"));
    EXPECT_TRUE(bare.platformRecords().empty());
}

TEST_F(PelorinTest, AFailedKickIsNotedAndTriedAgainAtTheNextInterval)
{
    m_sandbox.setEnv("KW_PLATFORM_FAIL", WATCHDOG);
    const SandboxResult result = m_sandbox.run(KW_PROGRAM_WATCHDOG_PROBE, {"start", "sleep:27", "stop"});
    EXPECT_EQ(0, result.status) << result.err;
    const std::vector<PlatformRecord> kicked = kicks();
    ASSERT_EQ(2U, kicked.size());
    EXPECT_TRUE(kicked[0].failed);
    EXPECT_TRUE(kicked[1].failed);
    expectKickInterval(kicked[1].time - kicked[0].time);
    const std::string kick = "MCUHardwareWatchDog send GPIO_SET_WTD\nMCUHardwareWatchDog send GPIO_SET_WTD error\n";
    EXPECT_EQ("____start GThreadWatchdog thread\n" + kick + kick, noteLog());
}
