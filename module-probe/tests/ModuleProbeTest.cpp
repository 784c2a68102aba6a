#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "ModuleConfigText.h"
#include "ScopedTempDir.h"
#include "SerialPeer.h"
#include "SimulatedCameraModule.h"
#include "TestFiles.h"
#include "module_probe.h"
#include "probe_frame.h"

// The probe's steps against the simulated camera module on a pseudo-terminal
// (the platform layer answers the line status), and the sensor type from
// module configurations in a scoped folder. Each attempt takes the probe's
// own 3 s wait for the line to fall quiet.

namespace
{
using Bytes = std::vector<uint8_t>;

class ModuleProbeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, m_port.uart().open(m_peer.portPath()));
        ASSERT_EQ(1, m_port.uart().SetupSerial(115200, 8, 0, 0));
    }

    SerialPeer m_peer;
    SensorSerialPort m_port;
};
} // namespace

TEST_F(ModuleProbeTest, FlushInputDropsThePendingInputAHundredBytesAtATime)
{
    m_peer.send(Bytes(250, 0x5A));
    EXPECT_EQ(50, flushInput(m_port));
    EXPECT_EQ(0, m_peer.unreadByPort());
}

TEST_F(ModuleProbeTest, TheVersionIsAskedAgainUntilAReplyPasses)
{
    SimulatedCameraModule module(
        m_peer, {SimulatedCameraModule::wrongEndReply(), SimulatedCameraModule::versionReply(1, 9, 9)});
    int version = 0;
    CapturedOutput captured;
    EXPECT_EQ(1, getSensorVersion(m_port, version));
    const std::string printed = captured.text();
    EXPECT_EQ(199, version);
    EXPECT_EQ("send success\n3szRecvData[21]=0,expRecv[21]=ff\nsend success\nversion = 199\n", printed);
    const Bytes request(VERSION_REQUEST, VERSION_REQUEST + VERSION_REQUEST_LENGTH);
    EXPECT_EQ(std::vector<Bytes>({request, request}), module.requests());
}

TEST(ModuleProbeSensorType, IsTheLastModuleIdFrom1To99)
{
    ScopedTempDir folder;
    const std::string path = folder.file("moduleConfig.xml");
    const struct
    {
        std::vector<std::string> ids;
        int expected;
    } cases[] = {
        {{"5", "16", "120"}, 16},
        {{"120", "0"}, 0},
        {{"99", "1"}, 1},
        {{"-16", "100"}, 0},
        {{"16abc"}, 16},
    };
    for (const auto& c : cases) {
        std::vector<ModuleItem> items;
        std::vector<ModuleNode> modules;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            const std::string name = "M" + std::to_string(i);
            items.push_back({name, ""});
            modules.push_back({name, c.ids[i], ""});
        }
        writeBytes(path, moduleConfigText("utf-8", {{"H1A2B3", items}}, modules));
        EXPECT_EQ(c.expected, readSensorType(path, "QAR540", "H1A2B3"));
    }
    // Records read before a failure count: the second item names no module.
    writeBytes(path, moduleConfigText("utf-8", {{"H1A2B3", {{"A", ""}, {"B", ""}}}}, {{"A", "16", ""}}));
    EXPECT_EQ(16, readSensorType(path, "QAR540", "H1A2B3"));
    EXPECT_EQ(0, readSensorType(path, "QAR540", "OTHER"));
    EXPECT_EQ(0, readSensorType(folder.file("missing.xml"), "QAR540", "H1A2B3"));
}
