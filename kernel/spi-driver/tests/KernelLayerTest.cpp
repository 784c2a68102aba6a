// The kernel layer's own rules, on which the driver's tests rely: which user
// addresses fault, how the simulated SPI controller and chip-select line
// behave, and that a semaphore makes a second taker wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "KernelSim.h"

using namespace ksim;

// The layer's kernel calls, as the module sees them.
extern "C" {
uint32_t __raw_readl(const volatile void* addr);
void __raw_writel(uint32_t value, volatile void* addr);
int access_ok(int type, const void* addr, unsigned long size);
unsigned long copy_from_user(void* to, const void* from, unsigned long n);
unsigned long copy_to_user(void* to, const void* from, unsigned long n);
// Declared with the two fields that the semaphore test reads directly once both takers are done,
// so it has to match the layer's own layout for those reads to mean anything.
struct semaphore
{
    int count;
    int sleepers;
};
void sema_init(struct semaphore* sem, int count);
void down(struct semaphore* sem);
void up(struct semaphore* sem);
}

namespace
{
// Turns a 32-bit user address from ksim_user_map into the pointer form that copy_from_user and
// copy_to_user take; 0 becomes the null pointer, which no mapping ever covers.
void* user(uint32_t address)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

volatile void* bus(uint32_t address)
{
    return reinterpret_cast<volatile void*>(static_cast<uintptr_t>(address));
}

void writeReg(uint32_t address, uint32_t value)
{
    __raw_writel(value, bus(address));
}

uint32_t readReg(uint32_t address)
{
    return __raw_readl(bus(address));
}

using KernelLayerTest = KernelSimTest;

// In the "running past its end" case, the copy starts 4 bytes into the 8-byte range, so resolve
// maps min(8, 4) = 4 bytes: 5 to 8 are copied, the other 4 are zero-filled, and 4 is returned as
// not copied.
TEST_F(KernelLayerTest, UserCopiesReachOnlyMappedRanges)
{
    UserBuffer buffer = userBuffer({1, 2, 3, 4, 5, 6, 7, 8});
    const uint32_t a = buffer.address;
    const struct
    {
        const char* what;
        uint32_t from;
        unsigned long n;
        unsigned long notCopied;
        std::vector<uint8_t> copied;
    } cases[] = {
        {"whole range", a, 8, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"running past its end", a + 4, 8, 4, {5, 6, 7, 8, 0, 0, 0, 0}},
        {"null", 0, 2, 2, {0, 0}},
        {"just past the end", a + 8, 1, 1, {0}},
        {"no bytes at null", 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One byte past n is preset to 0xee so that the last check catches any write beyond n, the
        // zero fill included.
        std::vector<uint8_t> to(c.n + 1, 0xee);
        EXPECT_EQ(copy_from_user(to.data(), user(c.from), c.n), c.notCopied);
        EXPECT_EQ(std::vector<uint8_t>(to.begin(), to.begin() + c.n), c.copied);
        EXPECT_EQ(to[c.n], 0xee);
    }

    const uint8_t from[4] = {9, 9, 9, 9};
    // Starting 6 bytes into the 8-byte range leaves 2 writable bytes, so two nines land and 2 is
    // returned; unlike copy_from_user, nothing is zero-filled.
    EXPECT_EQ(copy_to_user(user(a + 6), from, 4), 2u);
    EXPECT_EQ(*buffer.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 9, 9}));
}

TEST_F(KernelLayerTest, AccessOkChecksTheUserLimit)
{
    // Only the user limit is checked here, not the mappings: limit minus 4 with 4 bytes fits
    // exactly, 5 bytes overrun it, and null with 0 bytes passes.
    EXPECT_EQ(access_ok(0, user(KSIM_USER_LIMIT - 4), 4), 1);
    EXPECT_EQ(access_ok(1, user(KSIM_USER_LIMIT - 4), 5), 0);
    EXPECT_EQ(access_ok(0, user(0xfffffffe), 4), 0);
    EXPECT_EQ(access_ok(0, nullptr, 0), 1);
}

// The chip select reaches the device only once bit 29 of the direction register is cleared (an
// output) while its data is low; setting bit 0 leaves the select alone.
TEST_F(KernelLayerTest, ChipSelectIsLowOnlyAsAnOutputDrivenLow)
{
    writeReg(kGpioClrData01, 0x20000000);  // low, but still an input
    EXPECT_EQ(transcript(), "");
    writeReg(kGpioDir01, 0xdfffffff);
    EXPECT_EQ(transcript(), "[");
    writeReg(kGpioSetData01, 0x20000000);
    writeReg(kGpioSetData01, 0x00000001);  // another line
    EXPECT_EQ(transcript(), "[ ]");
    EXPECT_EQ(readReg(kGpioSetData01), 0x20000001u);
}

TEST_F(KernelLayerTest, SpiControllerShiftsOnlyOutOfResetEnabledAndRouted)
{
    const uint8_t command[5] = {1, 2, 3, 4, 5};
    const uint8_t reply[2] = {0x5a, 0xa5};
    ksim_spidev_script(command, reply, sizeof reply);

    // Each step adds one precondition for shifting: out of reset, then enabled, then pins routed
    // through PINMUX0 and PC0.
    writeReg(kSpiGcr1, 0x01000003);  // ignored in reset
    EXPECT_EQ(ksim_soc_peek(kSpiGcr1), 0u);
    writeReg(kSpiGcr0, 1);
    writeReg(kSpiGcr1, 0x00000003);
    writeReg(kSpiDat1, 0x11);  // not enabled: nothing shifts
    EXPECT_EQ(readReg(kSpiFlags), 0u);

    writeReg(kSpiGcr1, 0x01000003);
    EXPECT_EQ(readReg(kSpiFlags), 0x200u);
    writeReg(kSpiDat1, 0x22);  // pins not routed: the device hears nothing
    // At the power-on latency of 2, the first flag read after a send shows nothing and the second
    // shows transmit-free and receive-ready together.
    EXPECT_EQ(readReg(kSpiFlags), 0x000u);
    EXPECT_EQ(readReg(kSpiFlags), 0x300u);
    EXPECT_EQ(readReg(kSpiBuf) & 0xff, 0xffu);
    EXPECT_EQ(transcript(), "");

    writeReg(kPinMux0, 0x80000000);
    writeReg(kSpiPc0, 0xe00);
    writeReg(kGpioDir01, 0xdfffffff);  // selected
    for (uint8_t byte : command) {
        writeReg(kSpiDat1, byte);
        while (!(readReg(kSpiFlags) & 0x100)) {
        }
        readReg(kSpiBuf);
    }
    // Deselecting closes a five-byte frame that matches the script, so the next select answers its
    // first byte with the reply's first byte, 0x5a.
    writeReg(kGpioSetData01, 0x20000000);
    writeReg(kGpioClrData01, 0x20000000);
    writeReg(kSpiDat1, 0xff);
    readReg(kSpiFlags);
    readReg(kSpiFlags);
    EXPECT_EQ(readReg(kSpiBuf), 0x5au);
    EXPECT_EQ(transcript(), "[ 01 02 03 04 05 ] [ ff");
    EXPECT_EQ(ksim_soc_protocol_errors(), 0u);

    // Reading an empty buffer and sending into a busy controller are errors.
    EXPECT_EQ(readReg(kSpiBuf) & 0x80000000u, 0x80000000u);
    writeReg(kSpiDat1, 0x01);
    writeReg(kSpiDat1, 0x02);
    EXPECT_EQ(ksim_soc_protocol_errors(), 2u);
}

TEST_F(KernelLayerTest, DeadControllerNeverRaisesItsFlags)
{
    writeReg(kSpiGcr0, 1);
    writeReg(kSpiGcr1, 0x01000003);
    ksim_soc_spi_set_dead(1);
    EXPECT_EQ(readReg(kSpiFlags), 0u);
    ksim_soc_spi_set_dead(0);
    EXPECT_EQ(readReg(kSpiFlags), 0x200u);
}

// Putting GCR0 back into reset zeroes the format register that was written while the controller
// was out of reset.
TEST_F(KernelLayerTest, ResetClearsTheControllerRegisters)
{
    writeReg(kSpiGcr0, 1);
    writeReg(kSpiFmt0, 0x11108);
    writeReg(kSpiGcr0, 0);
    EXPECT_EQ(ksim_soc_peek(kSpiFmt0), 0u);
}

TEST_F(KernelLayerTest, BusFaultOutsideTheRegisterWindows)
{
    EXPECT_DEATH(readReg(0xfbc50000), "bus fault at 0xfbc50000");
    EXPECT_DEATH(writeReg(kSpiGcr0 + 2, 0), "bus fault");
}

TEST_F(KernelLayerTest, SemaphoreMakesTheSecondTakerWait)
{
    struct semaphore sem;
    sema_init(&sem, 1);
    down(&sem);

    std::atomic<bool> taken{false};
    std::thread second([&] {
        down(&sem);
        taken = true;
        up(&sem);
    });
    // The second taker is asleep in down: it cannot have taken the semaphore.
    EXPECT_TRUE(eventually([&] { return ksim_sem_sleepers(&sem) == 1; }));
    EXPECT_FALSE(taken);
    up(&sem);
    second.join();
    EXPECT_TRUE(taken);
    // After both up calls the count is back at 1 and no taker is left sleeping.
    EXPECT_EQ(sem.count, 1);
    EXPECT_EQ(sem.sleepers, 0);
}

}  // namespace
