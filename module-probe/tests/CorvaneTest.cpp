// Corvane run as built, in a sandbox: the camera module is simulated on a
// pseudo-terminal bound in as /dev/ttyS0, the platform layer answers its
// line status, and machineinfo.ini and moduleConfig.xml lie in the world.
//
// Every attempt of the probe takes its own 3 s wait for the line to fall
// quiet. A module that never answers validly is asked without end, by
// design: those runs are cut by the sandbox's time limit and judged by what
// they printed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "MachineInfoFile.h"
#include "ModuleConfigText.h"
#include "Sandbox.h"
#include "SerialPeer.h"
#include "SimulatedCameraModule.h"
#include "probe_frame.h"

namespace
{
using Bytes = std::vector<uint8_t>;

const std::string MODULE_CONFIG = "/hd1/moduleConfig/moduleConfig.xml";
const std::string CODE = "H1A2B3";
const std::string MARK = "(Sensor=M4)";
const std::string OLD_PARAMETERS = "(RS485=38400,8,0,0)(Prefix=TRQ4400_OldSensor)";
const std::string ZHONGWEN = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const std::string CAFE = "caf\xC3\xA9";                  // café, whose bytes are GB2312 too
const std::string GBK_ONLY = "\xC2\xB7\xE2\x80\x94\xE4\xB8\x82"; // ·—丂, as GBK and GB18030 name them

/// machineinfo.ini as the factory writes it, with CR LF line ends.
std::string machineInfo(const std::string& codeLine = "HardwareCode=" + CODE)
{
    return "DeviceType=3\r\nHardwareModel=QAR540\r\n" + codeLine + "\r\nSerialNo=0042\r\n";
}

/// A module configuration whose code node names a module of the sensor type.
std::string configOfType(const std::string& sensorType, const std::string& encoding = "utf-8",
                         const std::string& detail = "(isInfrared=1)", const std::string& otherPrefix = "A")
{
    return moduleConfigText(encoding, {{"X00001," + CODE, {{"KW4400", detail}}}},
                            {{"KW4400", sensorType, "(RS485=9600,8,0,0)"},
                             {"TRQ4400A", "16", "(Prefix=" + otherPrefix + ")"}});
}

class CorvaneTest : public testing::Test
{
protected:
    CorvaneTest()
    {
        m_sandbox.writeFile(MACHINE_INFO, machineInfo());
        m_sandbox.makeFolder("/hd1/moduleConfig");
        m_sandbox.setTimeLimit(std::chrono::seconds(30));
    }

    void bindLine() { m_sandbox.bindDevice(m_peer.portPath(), "/dev/ttyS0"); }
    SandboxResult run() const { return m_sandbox.run(KW_PROGRAM_CORVANE); }
    void writeConfig(const std::string& text) const { m_sandbox.writeFile(MODULE_CONFIG, text); }
    std::string config() const { return m_sandbox.readFile(MODULE_CONFIG); }

    Sandbox m_sandbox;
    SerialPeer m_peer;
};

const Bytes REQUEST(VERSION_REQUEST, VERSION_REQUEST + VERSION_REQUEST_LENGTH);

/// How often the piece occurs in the text.
size_t countOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}
} // namespace

TEST_F(CorvaneTest, WithoutItsSerialLineThereIsNoProbe)
{
    // A type-16 module would be asked for ever on a port that never opened.
    writeConfig(configOfType("16"));
    m_sandbox.setTimeLimit(std::chrono::seconds(5));
    SandboxResult result = run();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("open UART error\n", result.out.substr(0, 200));
    EXPECT_EQ(configOfType("16"), config());

    // A node that is no terminal opens, but takes no line settings.
    m_sandbox.writeFile("/dev/ttyS0", "");
    result = run();
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("open UART error\n", result.out.substr(0, 200));
    EXPECT_EQ(0U, result.err.find("getattr error")) << result.err;
    EXPECT_EQ(configOfType("16"), config());
}

TEST_F(CorvaneTest, WithoutAHardwareCodeTheLineStaysQuiet)
{
    bindLine();
    writeConfig(configOfType("16"));
    for (const std::string& codeLine : {std::string("HardwareModel2=QAR540"), std::string("HardwareCode=")}) {
        SCOPED_TRACE(codeLine);
        m_sandbox.writeFile(MACHINE_INFO, machineInfo(codeLine));
        const SandboxResult result = run();
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("getHardwareInfo error\n", result.out);
        EXPECT_TRUE(m_peer.receiveAll(100).empty());
        EXPECT_EQ(configOfType("16"), config());
    }
}

TEST_F(CorvaneTest, AHardwareCodeEndsAtItsLine)
{
    // Four characters, then CR LF and the next line: the code is the four.
    bindLine();
    writeConfig(configOfType("5"));
    m_sandbox.writeFile(MACHINE_INFO, machineInfo("HardwareCode=H1A2"));
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("sensorType=5\n", result.out);
}

TEST_F(CorvaneTest, OtherSensorTypesSendNothing)
{
    bindLine();
    const struct
    {
        const char* what;
        std::string config;
        std::string printed;
    } cases[] = {
        {"type 5", configOfType("5"), "sensorType=5\n"},
        {"type 116", configOfType("116"), "sensorType=0\n"},
        {"another code", moduleConfigText("utf-8", {{"X00001", {{"KW4400", ""}}}}, {{"KW4400", "16", ""}}),
         "sensorType=0\n"},
        {"a file that is no configuration", "<Configure>", "sensorType=0\n"},
        // A type-16 module in a file declared in a charset that is not read,
        // with bytes above 0x7F (E9 E8, which GB2312 reads as U+6B8D): it does not open.
        {"another charset", configOfType("16", "iso-8859-1", "\xE9\xE8"), "sensorType=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeConfig(c.config);
        const SandboxResult result = run();
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.printed, result.out);
        EXPECT_TRUE(m_peer.receiveAll(100).empty());
        EXPECT_EQ(c.config, config());
    }
}

TEST_F(CorvaneTest, Version200MarksTheNewSensorAndWritesAChineseCharsetFileAsUtf8)
{
    bindLine();
    // The detail is marked; the other module's prefix holds, in GBK and
    // GB18030, bytes that GB2312 reads as other characters (A1 A4 as U+30FB,
    // A1 AA as U+2015) and a character it lacks, which no detail could hold.
    const struct
    {
        const char* label;
        const char* charset;     // iconv's name
        std::string otherPrefix; // in UTF-8
    } cases[] = {
        {"gb2312", "GB2312", "A"},
        {"GBK", "GBK", GBK_ONLY},
        {"GB18030", "GB18030", GBK_ONLY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const IconvRun file = runIconv("UTF-8", c.charset, configOfType("16", c.label, ZHONGWEN, c.otherPrefix));
        ASSERT_TRUE(file.ok);
        writeConfig(file.out);
        SimulatedCameraModule module(m_peer, {SimulatedCameraModule::versionReply(2, 0, 0)});
        const SandboxResult result = run();
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("sensorType=16\nsend success\nversion = 200\n", result.out);
        EXPECT_EQ(std::vector<Bytes>{REQUEST}, module.requests());
        // iconv(1)'s UTF-8 of the file, declaring "utf-8", with the mark.
        std::string expected = runIconv(c.charset, "UTF-8", file.out).out;
        expected.replace(0, declarationLine(c.label).size(), declarationLine("utf-8"));
        const std::string detail = "detail=\"" + ZHONGWEN + "\"";
        expected.replace(expected.find(detail), detail.size(), "detail=\"" + ZHONGWEN + MARK + "\"");
        EXPECT_EQ(expected, config());
    }
}

TEST_F(CorvaneTest, Version105SetsTheOldModule)
{
    bindLine();
    writeConfig(configOfType("16"));
    SimulatedCameraModule module(m_peer, {SimulatedCameraModule::versionReply(1, 0, 5)});
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("sensorType=16\nsend success\nversion = 105\n", result.out);
    const std::string expected = moduleConfigText("utf-8", {{"X00001," + CODE, {{"KW4400", "(isInfrared=1)"}}}},
                                                  {{"KW4400", "16", "(RS485=9600,8,0,0)"},
                                                   {"TRQ4400A", "24", OLD_PARAMETERS}});
    EXPECT_EQ(expected, config());
}

TEST_F(CorvaneTest, Versions106To199LeaveTheConfigurationAlone)
{
    bindLine();
    for (const Bytes& version : {Bytes{1, 0, 6}, Bytes{1, 9, 9}}) {
        const int number = version[0] * 100 + version[1] * 10 + version[2];
        SCOPED_TRACE(number);
        writeConfig(configOfType("16"));
        const FileStamp before = FileStamp::of(m_sandbox.hostPath(MODULE_CONFIG));
        SimulatedCameraModule module(m_peer, {SimulatedCameraModule::versionReply(version[0], version[1], version[2])});
        const SandboxResult result = run();
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("sensorType=16\nsend success\nversion = " + std::to_string(number) + "\nnew version sensor",
                  result.out);
        EXPECT_EQ(before, FileStamp::of(m_sandbox.hostPath(MODULE_CONFIG)));
    }
}

TEST_F(CorvaneTest, AUtf8FileWithoutDeclarationComesBackUnchangedInItsText)
{
    bindLine();
    const std::vector<ModuleNode> modules = {{"KW4400", "16", "(Name=" + CAFE + ZHONGWEN + ")"}};
    writeConfig(moduleConfigText("", {{"X00001," + CODE, {{"KW4400", CAFE}}}}, modules));
    SimulatedCameraModule module(m_peer, {SimulatedCameraModule::versionReply(2, 0, 0)});
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("sensorType=16\nsend success\nversion = 200\n", result.out);
    EXPECT_EQ(moduleConfigText("", {{"X00001," + CODE, {{"KW4400", CAFE + MARK}}}}, modules), config());
}

TEST_F(CorvaneTest, AModuleIsAskedAgainAfterBadReplies)
{
    bindLine();
    writeConfig(configOfType("16"));
    const Bytes shortReply = SimulatedCameraModule::shortReply();
    SimulatedCameraModule module(
        m_peer, {shortReply, SimulatedCameraModule::wrongEndReply(), SimulatedCameraModule::versionReply(1, 5, 0)});
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    std::string received;
    for (uint8_t byte : shortReply) {
        char text[8];
        snprintf(text, sizeof text, "0x%x ", byte);
        received += text;
    }
    EXPECT_EQ("sensorType=16\n"
              "send success\nUART recv failed,recv len=21\nrecv:" + received + "\n"
              "send success\n3szRecvData[21]=0,expRecv[21]=ff\n"
              "send success\nversion = 150\nnew version sensor",
              result.out);
    EXPECT_EQ(std::vector<Bytes>(3, REQUEST), module.requests());
}

TEST_F(CorvaneTest, ASilentModuleIsAskedWithoutEnd)
{
    bindLine();
    writeConfig(configOfType("16"));
    SimulatedCameraModule module(m_peer, {Bytes()});
    // Two attempts take some 9 s: the run is cut soon after the second request.
    m_sandbox.setTimeLimit(std::chrono::seconds(11));
    const SandboxResult result = run();
    EXPECT_TRUE(result.timedOut);
    const std::string attempt = "send success\nUART recv failed,recv len=0\nrecv:\n";
    EXPECT_EQ(0U, result.out.find("sensorType=16\n" + attempt)) << result.out;
    EXPECT_GE(countOf(result.out, "send success\n"), 2U) << result.out;
    EXPECT_GE(module.requests().size(), 2U);
    EXPECT_EQ(configOfType("16"), config());
}
