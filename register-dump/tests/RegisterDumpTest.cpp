// Lumerin run as built, in a sandbox whose platform layer stands for the
// video front-end drivers: it answers and records the register-print
// requests on /dev/csl2 to /dev/csl6.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformLog.h"
#include "Sandbox.h"

namespace
{
// The exact output of printErrorInfo, since each puts call adds its own newline.
const char* const kUsage =
    "Lumerin [deviceType]\n"
    "    deviceType: 1. Resizer Registers\n"
    "                2. Ipipe Registers\n"
    "                3. Ipipe YeeTable Registers\n"
    "                4. Isif Registers\n"
    "                5. Ipipeif Registers\n"
    "                6. h3a Registers\n";

// There are five nodes for six types, because /dev/csl3 serves both type 2 (ipipe) and type 3 (its
// YEE table).
const char* const kNodes[] = {"/dev/csl2", "/dev/csl3", "/dev/csl4", "/dev/csl5", "/dev/csl6"};

std::string success(const std::string& unit)
{
    // This is the one standard-output line expected after a print succeeds, holding the unit name
    // taken from kDevices.
    return "Print device[" + unit + "] success! Input('cat /proc/kmsg') to Read Registers Value.\n";
}

// A sandbox whose /dev holds the driver nodes of the video front end.
class RegisterDumpTest : public ::testing::Test
{
protected:
    RegisterDumpTest()
    {
        // Empty files are enough here: the program only needs open with O_RDWR to succeed, and the
        // platform layer answers the ioctl on the node.
        for (const char* node : kNodes)
            m_sandbox.writeFile(node, "");
    }

    // Every call runs the program afresh in the same sandbox, so platform records pile up across
    // calls within one test.
    SandboxResult run(const std::vector<std::string>& args) { return m_sandbox.run(KW_PROGRAM_LUMERIN, args); }

    Sandbox m_sandbox;
};

TEST_F(RegisterDumpTest, EachTypeAsksItsDriverToPrintItsRegisters)
{
    // "3x" and " +6" exercise strtol's leading-digit reading: "3x" gives 3, and " +6" skips the
    // blank and sign to give 6. Each request is 0xCC00 OR'd with 0x40 (registers) or 0x41 (YEE
    // table), e.g. 0xCC41 for type 3.
    const struct
    {
        const char* type;
        const char* node;
        unsigned int request;
        const char* unit;
    } cases[] = {
        {"1", "/dev/csl2", 0xCC40, "resizer"}, {"2", "/dev/csl3", 0xCC40, "ipipe"},
        {"3", "/dev/csl3", 0xCC41, "ipipe YeeTable"}, {"4", "/dev/csl4", 0xCC40, "isif"},
        {"5", "/dev/csl5", 0xCC40, "ipipeif"}, {"6", "/dev/csl6", 0xCC40, "h3a"},
        {"3x", "/dev/csl3", 0xCC41, "ipipe YeeTable"}, {" +6", "/dev/csl6", 0xCC40, "h3a"},
    };
    // Records pile up across runs, so every run must add exactly one record, and the newest one is
    // checked.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SandboxResult result = run({c.type});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, success(c.unit));

        std::vector<PlatformRecord> records = m_sandbox.platformRecords();
        ASSERT_EQ(records.size(), seen + 1);
        EXPECT_EQ(records.back().device, c.node);
        EXPECT_EQ(records.back().request, c.request);
        EXPECT_FALSE(records.back().failed);
        seen = records.size();
    }
}

TEST_F(RegisterDumpTest, WrongCommandLinePrintsTheUsage)
{
    // "4294967297" is beyond int, so parseType reads it as 0 instead of letting it wrap to 1;
    // twenty nines overflow long, strtol gives LONG_MAX, and that also reads as 0.
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"1", "2"}, {"0"}, {"7"}, {"abc"}, {"-1"}, {""}, {"4294967297"}, {"99999999999999999999"},
    };
    for (const auto& args : commandLines) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        SandboxResult result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, kUsage);
    }
    // No usage path reaches the ioctl, so no request may be recorded.
    EXPECT_TRUE(m_sandbox.platformRecords().empty());
}

TEST_F(RegisterDumpTest, MissingNodeIsReportedWithoutARequest)
{
    // Without the node, open fails, and the program returns before any request.
    Sandbox bare;  // no driver nodes at all
    SandboxResult result = bare.run(KW_PROGRAM_LUMERIN, {"4"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Open device[isif] failed!\n");
    EXPECT_TRUE(bare.platformRecords().empty());
}

TEST_F(RegisterDumpTest, FailingDriverIsReported)
{
    // The cases show that requests on /dev/csl3 fail under this setting while other nodes still
    // answer.
    m_sandbox.setEnv("KW_PLATFORM_FAIL", "/dev/csl3");
    const struct
    {
        const char* type;
        const char* out;
    } cases[] = {
        {"2", "Print device[ipipe] failed!\n"},
        {"3", "Print device[ipipe YeeTable] failed!\n"},
        {"5", nullptr},  // another driver still answers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SandboxResult result = run({c.type});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out ? std::string(c.out) : success("ipipeif"));
    }

    std::vector<PlatformRecord> records = m_sandbox.platformRecords();
    // Failed requests are recorded too, in run order: type 2, then type 3, then type 5.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0].failed);
    EXPECT_EQ(records[0].request, 0xCC40u);
    EXPECT_TRUE(records[1].failed);
    EXPECT_EQ(records[1].request, 0xCC41u);
    EXPECT_FALSE(records[2].failed);
    EXPECT_EQ(records[2].device, "/dev/csl5");
}

}  // namespace
