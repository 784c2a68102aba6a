// The SPI driver loaded into the kernel layer and used through its misc
// device as a user program would: open, ioctl and close on "davinci_spi",
// with the register traffic, the device's transcript and the kernel log
// checked against what the camera's hardware expects.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "KernelSim.h"

using namespace ksim;

// The module's read helper, called here directly with no file descriptor: it sends the command and
// reads reply bytes in rounds of five, as the last case of this file traces.
extern "C" int read_random(const uint8_t* command, uint8_t* out, unsigned int length);

namespace
{
// Ioctl command numbers the driver accepts: 2 reads, 3 writes and 4 does nothing; any other number
// gives EINVAL and a log line.
constexpr unsigned kRead = 2;
constexpr unsigned kWrite = 3;
constexpr unsigned kNothing = 4;

// A five-byte command; kReply is what the scripted device answers to it, so each read's reply can
// be told from the 0xee fill.
const std::vector<uint8_t> kCommand{0x0b, 0x01, 0x02, 0x03, 0x04};
const std::vector<uint8_t> kReply{0xa1, 0xa2, 0xa3, 0xa4, 0xa5};

// The fixture's TearDown checks the controller protocol counter after every case, including those
// that end in EIO.
class SpiMiscDriverTest : public KernelSimTest
{
protected:
    void TearDown() override
    {
        // The driver waited for every flag it had to: no byte was sent into
        // a busy controller and no empty receive buffer was read.
        EXPECT_EQ(ksim_soc_protocol_errors(), 0u);
        KernelSimTest::TearDown();
    }

    // Loads the module and opens its device, then starts the device's
    // transcript afresh (the first open pulses the chip select, see
    // FirstOpenPulsesChipSelectOnce).
    int loadAndOpen(const char* params = nullptr)
    {
        EXPECT_EQ(ksim_module_load(params), 0);
        int fd = openDevice();
        EXPECT_GE(fd, 0);
        // Reset after the open, so the first open's "[ ]" chip-select pulse never shows in a
        // case's transcript.
        ksim_spidev_reset();
        // The log is cleared too, so kernelLog() shows only what the case itself caused.
        ksim_printk_clear();
        return fd;
    }

    // The request carries the data address, a reply address of 0 and the length; the driver sends
    // only the length's low eight bits, so 261 sends 5 bytes.
    int writeDevice(int fd, std::vector<uint8_t> bytes, uint32_t length)
    {
        uint32_t data = userBuffer(std::move(bytes)).address;
        return ksim_ioctl(fd, kWrite, userRequest(data, 0, length));
    }

    // Reads into a user buffer of replySize bytes preset to 0xee.
    int readDevice(int fd, uint32_t length, std::vector<uint8_t>* reply, size_t replySize = 8,
             const std::vector<uint8_t>& command = kCommand)
    {
        uint32_t commandAddress = userBuffer(command).address;
        // The 0xee fill shows which bytes the driver copied out: any byte it left alone stays
        // 0xee.
        UserBuffer replyBuffer = userBuffer(std::vector<uint8_t>(replySize, 0xee));
        // The reply is copied out of the user buffer after the ioctl, so it holds whatever the
        // driver wrote before returning, even on failure.
        int ret = ksim_ioctl(fd, kRead, userRequest(commandAddress, replyBuffer.address, length));
        *reply = *replyBuffer.bytes;
        return ret;
    }
};

TEST_F(SpiMiscDriverTest, LoadRegistersTheMiscDeviceAndLeavesTheHardwareAlone)
{
    // Loading registers the device but must neither write a register nor log anything; a second
    // load is refused with EEXIST.
    ASSERT_EQ(ksim_module_load(nullptr), 0);

    int minor = ksim_misc_minor("davinci_spi");
    EXPECT_GE(minor, 0);
    EXPECT_LT(minor, 64);  // a dynamic minor
    EXPECT_STREQ(ksim_module_license(), "GPL");
    EXPECT_TRUE(busLog().empty());
    EXPECT_EQ(kernelLog(), "");
    EXPECT_EQ(ksim_module_load(nullptr), kEEXIST);
}

TEST_F(SpiMiscDriverTest, SpiSpeedIsTenByDefaultSetAtLoadAndReadOnlyInSysfs)
{
    char text[32];
    // Mode 0444: the value can be read in sysfs but only set as a load parameter.
    EXPECT_EQ(ksim_param_perm("spi_speed"), 0444);

    ASSERT_EQ(ksim_module_load(nullptr), 0);
    ksim_param_show("spi_speed", text, sizeof text);
    EXPECT_STREQ(text, "10\n");
    ASSERT_EQ(ksim_module_unload(), 0);

    ASSERT_EQ(ksim_module_load("spi_speed=500"), 0);
    ksim_param_show("spi_speed", text, sizeof text);
    EXPECT_STREQ(text, "500\n");
    ASSERT_EQ(ksim_module_unload(), 0);

    // Each load starts from the module's own default again.
    ASSERT_EQ(ksim_module_load(""), 0);
    ksim_param_show("spi_speed", text, sizeof text);
    EXPECT_STREQ(text, "10\n");
    ASSERT_EQ(ksim_module_unload(), 0);

    // A value that is not a number gives EINVAL and an unknown name gives ENOENT; in both cases
    // the module is not left loaded.
    EXPECT_EQ(ksim_module_load("spi_speed=fast"), kEINVAL);
    EXPECT_EQ(ksim_module_load("spi_rate=5"), kENOENT);
    EXPECT_FALSE(ksim_module_loaded());
}

TEST_F(SpiMiscDriverTest, RegistrationFailureFailsTheLoadWithItsCode)
{
    // Other drivers hold every dynamic minor.
    while (ksim_misc_register_other("other") >= 0) {
    }

    EXPECT_EQ(ksim_module_load(nullptr), kEBUSY);
    // The log shows the raw return, -16, which is -EBUSY; the load passes that same code on.
    EXPECT_EQ(kernelLog(), "tlclk: misc_register returns -16.\n");
    EXPECT_FALSE(ksim_module_loaded());
    EXPECT_EQ(ksim_open("davinci_spi"), kENODEV);

    // Once the minors are free again, the same load succeeds, so the failed load left nothing
    // behind.
    ksim_misc_deregister_others();
    EXPECT_EQ(ksim_module_load(nullptr), 0);
}

TEST_F(SpiMiscDriverTest, UnloadClearsThePinMuxBitsOfOpenAndRemovesTheDevice)
{
    // Every bit is preset to 1 so the unload's read-modify-write shows exactly which bits it
    // clears.
    ksim_soc_poke(kPinMux0, 0xffffffff);
    ksim_soc_poke(kPinMux1, 0xffffffff);
    ASSERT_EQ(ksim_module_load(nullptr), 0);
    ksim_soc_log_clear();

    ASSERT_EQ(ksim_module_unload(), 0);

    // 0xffffffff becomes 0x7fffffff (bit 31 cleared) and 0xffffffcf (0x30, bits 4 and 5, cleared);
    // bits 0 and 2, which open sets, stay set.
    EXPECT_EQ(ksim_soc_peek(kPinMux0), 0x7fffffffu);
    EXPECT_EQ(ksim_soc_peek(kPinMux1), 0xffffffcfu);
    EXPECT_EQ(busLog("W"), (std::vector<std::string>{"W fbc4000c 7fffffff", "W fbc40010 ffffffcf"}));
    EXPECT_EQ(kernelLog(), "module cleanup_module.\n<1>spi rmmod cleanup_module.\n");
    EXPECT_EQ(ksim_misc_minor("davinci_spi"), kENODEV);
    EXPECT_EQ(ksim_open("davinci_spi"), kENODEV);
    // After a successful unload there is nothing left to unload, so a second one gives ENOENT.
    EXPECT_EQ(ksim_module_unload(), kENOENT);
}

TEST_F(SpiMiscDriverTest, AnOpenFileKeepsTheModuleLoaded)
{
    ASSERT_EQ(ksim_module_load(nullptr), 0);
    int first = openDevice();
    int second = openDevice();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);

    // Each open file holds the module, so unload stays EBUSY until the last of the two is closed.
    EXPECT_EQ(ksim_module_unload(), kEBUSY);
    closeDevice(first);
    EXPECT_EQ(ksim_module_unload(), kEBUSY);
    closeDevice(second);
    EXPECT_EQ(ksim_module_unload(), 0);
}

TEST_F(SpiMiscDriverTest, OpenSetsUpPinsControllerAndChipSelectInOrder)
{
    // These presets show the pin writes keep other bits: 0x1 becomes 0x80000001, and 0xf2 with
    // 0x30 cleared and 0x5 set becomes 0xc7.
    ksim_soc_poke(kPinMux0, 0x00000001);
    ksim_soc_poke(kPinMux1, 0x000000f2);
    ASSERT_EQ(ksim_module_load(nullptr), 0);

    ASSERT_GE(openDevice(), 0);

    EXPECT_EQ(busLog("WD"), (std::vector<std::string>{
                                "W fbc4000c 80000001",  // SPI pins muxed
                                "W fbc40010 000000c7",  // bits 4-5 cleared, 0 and 2 set
                                "W fbc66800 00000000",  // controller in reset
                                "D 1000",
                                "W fbc66800 00000001",  // out of reset
                                "W fbc66804 00000003",  // master, internal clock
                                "W fbc66814 00000e00",  // SPI pins
                                "W fbc66850 00011108",  // prescale 17, phase, 8 bits
                                "W fbc6683c 00000000",
                                "W fbc6683c 00030000",
                                "W fbc66804 01000003",  // enabled
                                "W fbc67010 dfffffff",  // chip select is an output
                                "W fbc67018 20000000",  // chip select high
                            }));
    // The only delay the simulated clock sees is the 1000 us between putting the controller in
    // reset and taking it out.
    EXPECT_EQ(ksim_soc_clock_us(), 1000u);
}

TEST_F(SpiMiscDriverTest, OpenTakesThePrescaleOfSpiSpeedFromTheTable)
{
    const struct
    {
        const char* params;
        uint32_t prescale;
    } cases[] = {
        {nullptr, 17},         {"spi_speed=1", 179},  {"spi_speed=2", 89},  {"spi_speed=3", 59},
        {"spi_speed=4", 44},   {"spi_speed=5", 17},   {"spi_speed=10", 17}, {"spi_speed=15", 12},
        {"spi_speed=20", 8},   {"spi_speed=25", 6},   {"spi_speed=30", 5},  {"spi_speed=45", 3},
        {"spi_speed=500", 215}, {"spi_speed=0", 17},  {"spi_speed=501", 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params ? c.params : "default");
        ASSERT_EQ(ksim_module_load(c.params), 0);
        int fd = openDevice();
        ASSERT_GE(fd, 0);
        // The format word is prescale << 8 with bit 16 and 8 data bits; for 17 that is 0x1100 |
        // 0x10000 | 8 = 0x11108, the word in the open's bus log.
        EXPECT_EQ(ksim_soc_peek(kSpiFmt0), (c.prescale << 8) | 0x10000u | 8u);
        closeDevice(fd);
        ASSERT_EQ(ksim_module_unload(), 0);
    }
}

TEST_F(SpiMiscDriverTest, EveryOpenSetsTheControllerUpAgainAndReleaseLeavesItAlone)
{
    ASSERT_EQ(ksim_module_load(nullptr), 0);
    int first = openDevice();
    ASSERT_GE(first, 0);
    // The first open's write count is kept so the second open can be shown to repeat the whole
    // setup.
    size_t setupWrites = busLog("W").size();
    ksim_soc_log_clear();

    // Release writes no register, so the controller stays enabled between opens.
    EXPECT_EQ(ksim_close(first), 0);
    EXPECT_TRUE(busLog().empty());

    int second = openDevice();
    ASSERT_GE(second, 0);
    EXPECT_EQ(busLog("W").size(), setupWrites);
    // 0x01000003 is the enabled value from the setup sequence, so the second setup ends in the
    // same state.
    EXPECT_EQ(ksim_soc_peek(kSpiGcr1), 0x01000003u);
}

TEST_F(SpiMiscDriverTest, FirstOpenPulsesChipSelectOnce)
{
    // The chip-select line becomes an output before it is driven high, so
    // it is low for a moment at the first open, with no clock.
    ASSERT_EQ(ksim_module_load(nullptr), 0);
    ASSERT_GE(openDevice(), 0);
    ASSERT_GE(openDevice(), 0);
    // One empty frame for two opens: only the first open pulses the chip select.
    EXPECT_EQ(transcript(), "[ ]");
}

TEST_F(SpiMiscDriverTest, WriteSendsTheLowEightBitsOfLengthInOneSelect)
{
    const struct
    {
        uint32_t length;
        size_t sent;
    } cases[] = {{0, 0}, {2, 2}, {5, 5}, {255, 255}, {256, 0}, {261, 5}};

    int fd = loadAndOpen();
    // Bytes run 01, 02, ... so the transcript shows both how many bytes were sent and which ones.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ksim_spidev_reset();
        // A write returns 0 even when the low eight bits are 0; the select is still asserted,
        // giving "[ ]".
        EXPECT_EQ(writeDevice(fd, data, c.length), 0);

        // The expected frame is the first c.sent data bytes in one select, e.g. length 261 gives
        // "[ 01 02 03 04 05 ]".
        std::string expected = "[";
        for (size_t i = 0; i < c.sent; ++i) {
            char byte[4];
            snprintf(byte, sizeof byte, "%02x", data[i]);
            expected += std::string(" ") + byte;
        }
        EXPECT_EQ(transcript(), expected + " ]");
    }
}

TEST_F(SpiMiscDriverTest, ReadSendsTheCommandThenReadsFiveBytesInASecondSelect)
{
    const struct
    {
        uint32_t length;
        std::vector<uint8_t> reply;
    } cases[] = {
        {5, {0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xee, 0xee, 0xee}},
        {2, {0xa1, 0xa2, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}},
        {0, {0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee}},
        {8, {0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xee, 0xee, 0xee}},  // at most the 5 reply bytes
    };

    int fd = loadAndOpen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ksim_spidev_reset();
        // The device answers kCommand with kReply in the next select; the driver clocks out five
        // ff bytes to read it.
        ksim_spidev_script(kCommand.data(), kReply.data(), kReply.size());

        std::vector<uint8_t> reply;
        // At most five bytes are copied, and no more than the length: length 2 copies a1 a2 and
        // length 8 still copies five.
        EXPECT_EQ(readDevice(fd, c.length, &reply), 0);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(transcript(), "[ 0b 01 02 03 04 ] [ ff ff ff ff ff ]");
    }
}

TEST_F(SpiMiscDriverTest, CommandFourDoesNothingAndUnknownCommandsFail)
{
    int fd = loadAndOpen();
    ksim_soc_log_clear();

    // The argument of command 4 is never looked at, so 0 is accepted and nothing touches the bus.
    EXPECT_EQ(ksim_ioctl(fd, kNothing, 0), 0);
    EXPECT_TRUE(busLog().empty());
    EXPECT_EQ(kernelLog(), "");

    for (unsigned command : {0u, 1u, 5u, 0xcc40u}) {
        SCOPED_TRACE(command);
        ksim_printk_clear();
        // An unknown command fails before any exchange, with EINVAL and one log line each time.
        EXPECT_EQ(ksim_ioctl(fd, command, userRequest(0, 0, 0)), kEINVAL);
        EXPECT_EQ(kernelLog(), "SPI ioctl function error\n");
    }
    EXPECT_TRUE(busLog().empty());
    EXPECT_EQ(transcript(), "");
}

TEST_F(SpiMiscDriverTest, UnreadableArgumentOrCommandBytesFailWithEfaultBeforeAnyExchange)
{
    int fd = loadAndOpen();
    uint32_t command = userBuffer(kCommand).address;
    uint32_t reply = userBuffer(std::vector<uint8_t>(5)).address;
    // A three-byte command mapping: a read copies five command bytes and a write of length 4
    // copies four, so both run past it.
    uint32_t shortCommand = userBuffer({0x0b, 0x01, 0x02}).address;
    uint32_t unmapped = command + 0x8000;  // in the gap after the command's range

    const struct
    {
        const char* what;
        unsigned ioctl;
        uint32_t argument;
    } cases[] = {
        {"read, null argument", kRead, 0},
        {"write, null argument", kWrite, 0},
        {"read, unmapped argument", kRead, unmapped},
        {"write, argument above the user range", kWrite, 0xc0000000},
        {"read, null command", kRead, userRequest(0, reply, 5)},
        {"write, null command", kWrite, userRequest(0, 0, 2)},
        {"read, command past its mapping", kRead, userRequest(shortCommand, reply, 5)},
        {"write, command past its mapping", kWrite, userRequest(shortCommand, 0, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every one of these faults comes while copying the request or the command, before the
        // chip is selected, so the transcript stays empty.
        EXPECT_EQ(ksim_ioctl(fd, c.ioctl, c.argument), kEFAULT);
    }
    EXPECT_EQ(transcript(), "");

    // A write of no bytes reads none.
    EXPECT_EQ(ksim_ioctl(fd, kWrite, userRequest(0, 0, 256)), 0);
    // Length 256 has low eight bits 0, so the null data address is never read, yet the select is
    // still pulsed.
    EXPECT_EQ(transcript(), "[ ]");
}

TEST_F(SpiMiscDriverTest, UnwritableReplyFailsWithEfaultAfterTheExchange)
{
    int fd = loadAndOpen();
    uint32_t command = userBuffer(kCommand).address;
    uint32_t shortReply = userBuffer(std::vector<uint8_t>(3)).address;

    // Null reply, a three-byte reply mapping, and an address near the user limit: each fails only
    // in the copy back.
    EXPECT_EQ(ksim_ioctl(fd, kRead, userRequest(command, 0, 5)), kEFAULT);
    EXPECT_EQ(ksim_ioctl(fd, kRead, userRequest(command, shortReply, 5)), kEFAULT);
    EXPECT_EQ(ksim_ioctl(fd, kRead, userRequest(command, 0xbefffffe, 5)), kEFAULT);
    // Nothing to copy: nothing to fail.
    EXPECT_EQ(ksim_ioctl(fd, kRead, userRequest(command, 0, 0)), 0);
    // Four full exchanges, one for each call, so a reply fault comes after the bus traffic and the
    // zero-length read still exchanges.
    EXPECT_EQ(transcript(), "[ 0b 01 02 03 04 ] [ ff ff ff ff ff ] [ 0b 01 02 03 04 ] [ ff ff ff ff ff ] "
                            "[ 0b 01 02 03 04 ] [ ff ff ff ff ff ] [ 0b 01 02 03 04 ] [ ff ff ff ff ff ]");
}

// The reply range is checked over its whole length, although at most the 5
// reply bytes are copied: a range that runs past the user addresses gets
// nothing, and the read still returns 0.
TEST_F(SpiMiscDriverTest, ReplyRangeIsCheckedOverItsWholeLength)
{
    int fd = loadAndOpen();
    const std::vector<uint8_t> untouched(8, 0xee);
    const std::vector<uint8_t> copied{0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xee, 0xee, 0xee};
    const uint32_t command = userBuffer(kCommand).address;
    const UserBuffer reply = userBuffer(untouched);
    const struct
    {
        const char* what;
        uint32_t length;
        bool written;
    } cases[] = {
        {"up to the end of the user range", KSIM_USER_LIMIT - reply.address, true},
        {"one byte past it", KSIM_USER_LIMIT - reply.address + 1, false},
        {"3 GiB", 0xc0000000u, false},
        {"past the end of the address space", 0xffffffffu, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *reply.bytes = untouched;
        ksim_spidev_reset();
        ksim_spidev_script(kCommand.data(), kReply.data(), kReply.size());
        // Each read returns 0, even when the whole range does not fit and nothing is copied.
        EXPECT_EQ(ksim_ioctl(fd, kRead, userRequest(command, reply.address, c.length)), 0);
        EXPECT_EQ(*reply.bytes, c.written ? copied : untouched);
        EXPECT_EQ(transcript(), "[ 0b 01 02 03 04 ] [ ff ff ff ff ff ]");
    }
}

TEST_F(SpiMiscDriverTest, DeadControllerFailsTheExchangeWithEioWithinItsBound)
{
    int fd = loadAndOpen();
    // A dead controller never sets its flags, so each exchange runs until its polling bound.
    ksim_soc_spi_set_dead(1);
    uint64_t start = ksim_soc_clock_us();

    std::vector<uint8_t> reply;
    EXPECT_EQ(writeDevice(fd, {1, 2, 3}, 3), kEIO);
    EXPECT_EQ(readDevice(fd, 5, &reply), kEIO);

    // Each exchange gave up after its polling bound (about 10 ms), and
    // deselected the device.
    EXPECT_LE(ksim_soc_clock_us() - start, 2u * 10000u);
    // Two exchanges, each bounded near 10 ms: the write's and the read's first select; the read
    // stops before the reply select.
    EXPECT_GE(ksim_soc_clock_us() - start, 2u * 9000u);
    // Each failed exchange still ends its select, so there is one empty frame each and no reply
    // select.
    EXPECT_EQ(transcript(), "[ ] [ ]");
    EXPECT_EQ(reply, std::vector<uint8_t>(8, 0xee));

    // The semaphore was given back: a revived controller works.
    ksim_soc_spi_set_dead(0);
    EXPECT_EQ(writeDevice(fd, {1, 2}, 2), 0);
    EXPECT_EQ(transcript(), "[ ] [ ] [ 01 02 ]");
}

// With this latency the controller takes the first byte but does not finish shifting it before the
// driver gives up.
TEST_F(SpiMiscDriverTest, ByteThatNeverArrivesFailsWithEio)
{
    int fd = loadAndOpen();
    // The first byte is taken but never finishes shifting.
    ksim_soc_spi_set_latency(1000000);

    EXPECT_EQ(writeDevice(fd, {1, 2, 3}, 3), kEIO);
    EXPECT_EQ(transcript(), "[ 01 ]");
    // Bit 29 (0x20000000) is the chip-select bit the open drives high; it is high again after the
    // failure.
    EXPECT_EQ(ksim_soc_peek(kGpioOutData01) & 0x20000000u, 0x20000000u);  // deselected
}

TEST_F(SpiMiscDriverTest, ExchangesWorkAtAnyControllerSpeed)
{
    // Each latency gets a fresh load and open, so the previous round's state cannot carry over.
    for (unsigned latency : {0u, 1u, 40u}) {
        SCOPED_TRACE(latency);
        int fd = loadAndOpen();
        ksim_soc_spi_set_latency(latency);
        ksim_spidev_script(kCommand.data(), kReply.data(), kReply.size());

        std::vector<uint8_t> reply;
        // A five-byte reply buffer, so the whole buffer must equal kReply.
        EXPECT_EQ(readDevice(fd, 5, &reply, 5), 0);
        EXPECT_EQ(reply, kReply);
        closeDevice(fd);
        ASSERT_EQ(ksim_module_unload(), 0);
    }
}

// Two readers with commands of their own, which the device answers each
// with a reply of its own.
const std::vector<uint8_t> kCommands[2] = {{0x0b, 1, 1, 1, 1}, {0x0b, 2, 2, 2, 2}};
const std::vector<uint8_t> kReplies[2] = {{0x11, 0x12, 0x13, 0x14, 0x15}, {0x21, 0x22, 0x23, 0x24, 0x25}};

class ConcurrentReadTest : public SpiMiscDriverTest
{
protected:
    void SetUp() override
    {
        // The device is scripted with both command and reply pairs, so it answers each reader by
        // its command bytes.
        SpiMiscDriverTest::SetUp();
        m_fd = loadAndOpen();
        for (int r = 0; r < 2; ++r) {
            ksim_spidev_script(kCommands[r].data(), kReplies[r].data(), 5);
            UserBuffer reply = userBuffer(std::vector<uint8_t>(5));
            // Each reader's request and reply buffer are made once and used again in every round.
            m_readers[r] = {userRequest(userBuffer(kCommands[r]).address, reply.address, 5), reply.bytes};
        }
    }

public:
    // Reader r's read: true when it returned 0 with its own reply.
    bool readOwnReply(int r)
    {
        // The read must return 0 and leave reader r's own reply in its buffer; the other reader's
        // reply would fail this.
        return ksim_ioctl(m_fd, kRead, m_readers[r].request) == 0 && *m_readers[r].reply == kReplies[r];
    }

protected:
    int m_fd = -1;
    struct
    {
        uint32_t request;
        std::vector<uint8_t>* reply;
    } m_readers[2];
};

TEST_F(ConcurrentReadTest, AReadWhileAnotherCopiesItsReplyOutDoesNotTouchThatReply)
{
    // Reader 0's copy of its reply faults and sleeps; reader 1 reads in full
    // meanwhile (or, were it held off until reader 0 is done, waits).
    struct Fault
    {
        ConcurrentReadTest* test;
        std::promise<bool> done;
        std::shared_future<bool> finished;
        std::thread second;
    } fault{this, {}, {}, {}};
    fault.finished = fault.done.get_future().share();
    // The hook runs once, at reader 0's faulting copy of its reply, and starts reader 1 from
    // inside that fault.
    ksim_user_fault_once(
        [](void* context) {
            auto* f = static_cast<Fault*>(context);
            f->second = std::thread([f] { f->done.set_value(f->test->readOwnReply(1)); });
            // The wait is bounded: if the driver held reader 1 off while reader 0 was in its copy,
            // reader 0 resumes after 500 ms instead of deadlocking.
            f->finished.wait_for(std::chrono::milliseconds(500));
        },
        &fault);

    EXPECT_TRUE(readOwnReply(0));
    // Joined before get(), so reader 1's result is set whether it ran at once or waited for reader
    // 0.
    fault.second.join();
    EXPECT_TRUE(fault.finished.get());
}

TEST_F(ConcurrentReadTest, ConcurrentReadsEachGetTheirOwnReplyInTheirOwnSelects)
{
    constexpr int kRounds = 500;
    int failures[2] = {0, 0};
    std::atomic<int> ready{0};
    auto run = [&](int r) {
        // Each thread spins until both have counted in, so their reads start at about the same
        // time.
        for (ready++; ready < 2;) {
        }
        for (int round = 0; round < kRounds; ++round)
            failures[r] += readOwnReply(r) ? 0 : 1;
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();

    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    // No exchange's bytes fell into another's select.
    std::string frames = transcript();
    const std::string pairs[2] = {"[ 0b 01 01 01 01 ] [ ff ff ff ff ff ]", "[ 0b 02 02 02 02 ] [ ff ff ff ff ff ]"};
    // Each pair is 18 + 1 + 18 = 37 characters plus a space, and there are 1000 pairs without a
    // trailing space: 1000 * 38 - 1 = 37999.
    EXPECT_EQ(frames.size(), 2 * kRounds * (pairs[0].size() + 1) - 1);
    // Each 38-character step must be one whole pair, so no two exchanges' selects interleave.
    for (size_t at = 0; at < frames.size(); at += pairs[0].size() + 1) {
        std::string pair = frames.substr(at, pairs[0].size());
        EXPECT_TRUE(pair == pairs[0] || pair == pairs[1]) << pair;
    }
}

TEST_F(SpiMiscDriverTest, ConcurrentWritesKeepTheirSelects)
{
    int fd = loadAndOpen();
    uint32_t requests[2] = {userRequest(userBuffer({0x11, 0x11, 0x11}).address, 0, 3),
                            userRequest(userBuffer({0x22, 0x22, 0x22}).address, 0, 3)};
    std::atomic<int> failures{0};
    std::atomic<int> ready{0};
    auto run = [&](int w) {
        for (ready++; ready < 2;) {
        }
        for (int round = 0; round < 200; ++round)
            if (ksim_ioctl(fd, kWrite, requests[w]) != 0)
                failures++;
    };
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();

    EXPECT_EQ(failures, 0);
    std::string frames = transcript();
    // Each frame "[ 11 11 11 ] " is 13 characters, and 400 of them without the last space come to
    // 5199.
    EXPECT_EQ(frames.size(), 400 * std::string("[ 11 11 11 ] ").size() - 1);
    for (size_t at = 0; at < frames.size(); at += 13) {
        std::string frame = frames.substr(at, 12);
        // Each 12-character frame must hold only one writer's bytes, never a mix.
        EXPECT_TRUE(frame == "[ 11 11 11 ]" || frame == "[ 22 22 22 ]") << frame;
    }
}

TEST_F(SpiMiscDriverTest, ReadRandomReadsLengthOverFiveRoundsOfFiveBytes)
{
    const struct
    {
        unsigned length;
        size_t bytes;
    } cases[] = {{10, 10}, {14, 10}, {4, 0}, {1280, 0}, {1285, 5}};

    // The descriptor is not used, but the open sets up the pins and controller that read_random
    // then drives.
    loadAndOpen();
    for (const auto& c : cases) {
        // Rounds are length / 5 kept to eight bits: 14 gives 2 (10 bytes), 1280 gives 256, which
        // is 0, and 1285 gives 257, which is 1.
        SCOPED_TRACE(c.length);
        ksim_spidev_reset();
        std::vector<uint8_t> out(16, 0xee);
        EXPECT_EQ(read_random(kCommand.data(), out.data(), c.length), 0);

        std::string idle;
        for (size_t i = 0; i < c.bytes; ++i)
            idle += " ff";
        // The command goes in one select and all rounds share a second one, giving "[ ]" when
        // there are no rounds.
        EXPECT_EQ(transcript(), "[ 0b 01 02 03 04 ] [" + idle + " ]");
        // The byte right after those read is still 0xee, so read_random writes no further than the
        // rounds it ran.
        EXPECT_EQ(out[c.bytes], 0xee);
    }
}

}  // namespace
