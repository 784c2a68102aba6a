// Test helpers over the kernel layer: a fresh simulated machine per test,
// user memory the module can reach, and the logs as text.
#ifndef SPI_DRIVER_TESTS_KERNEL_SIM_H
#define SPI_DRIVER_TESTS_KERNEL_SIM_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "kernel_sim.h"

namespace ksim
{

// Kernel error codes as the layer returns them (Linux numbers, the same on
// the camera and the host).
constexpr int kEIO = -5;
constexpr int kEBADF = -9;
constexpr int kEFAULT = -14;
constexpr int kEBUSY = -16;
constexpr int kEEXIST = -17;
constexpr int kENODEV = -19;
constexpr int kEINVAL = -22;
constexpr int kENOENT = -2;

// Register addresses on the camera's SoC.
constexpr uint32_t kPinMux0 = 0xfbc4000c;
constexpr uint32_t kPinMux1 = 0xfbc40010;
constexpr uint32_t kSpiGcr0 = 0xfbc66800;
constexpr uint32_t kSpiGcr1 = 0xfbc66804;
constexpr uint32_t kSpiFlags = 0xfbc66810;
constexpr uint32_t kSpiPc0 = 0xfbc66814;
constexpr uint32_t kSpiDat1 = 0xfbc6683c;
constexpr uint32_t kSpiBuf = 0xfbc66840;
constexpr uint32_t kSpiFmt0 = 0xfbc66850;
constexpr uint32_t kGpioDir01 = 0xfbc67010;
constexpr uint32_t kGpioOutData01 = 0xfbc67014;
constexpr uint32_t kGpioSetData01 = 0xfbc67018;
constexpr uint32_t kGpioClrData01 = 0xfbc6701c;

inline std::string kernelLog()
{
    std::string text(ksim_printk_read(nullptr, 0) + 1, '\0');
    text.resize(ksim_printk_read(&text[0], text.size()));
    return text;
}

inline std::string transcript()
{
    std::string text(ksim_spidev_transcript(nullptr, 0) + 1, '\0');
    text.resize(ksim_spidev_transcript(&text[0], text.size()));
    return text;
}

// The bus log as lines "W fbc4000c 80000000", "R ..." and "D 1000";
// kinds selects which entries to keep.
inline std::vector<std::string> busLog(const std::string& kinds = "RWD")
{
    std::vector<std::string> lines;
    ksim_access entry;
    for (size_t i = 0; ksim_soc_log_entry(i, &entry); ++i) {
        if (kinds.find(entry.kind) == std::string::npos)
            continue;
        char line[40];
        if (entry.kind == 'D')
            snprintf(line, sizeof line, "D %u", static_cast<unsigned>(entry.value));
        else
            snprintf(line, sizeof line, "%c %08x %08x", entry.kind, static_cast<unsigned>(entry.addr),
                     static_cast<unsigned>(entry.value));
        lines.push_back(line);
    }
    return lines;
}

// The driver's ioctl argument: three 32-bit words on the camera and on the
// host alike, as user addresses are 32 bits wide on the camera.
struct SpiRequest
{
    uint32_t command;
    uint32_t reply;
    uint32_t length;
};
static_assert(sizeof(SpiRequest) == 12, "three 32-bit words");

// A fresh machine: power-on SoC, silent device, empty kernel log, no user
// mappings. Leaves the module unloaded and every file closed.
class KernelSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ksim_soc_reset();
        ksim_spidev_reset();
        ksim_printk_clear();
        ksim_user_unmap_all();
    }

    void TearDown() override
    {
        for (int fd : m_openFiles)
            ksim_close(fd);
        if (ksim_module_loaded())
            ksim_module_unload();
        ksim_misc_deregister_others();
        ksim_user_unmap_all();
    }

    // Bytes in the user memory the module reaches, living as long as the
    // test: their user address and the test's view of them.
    struct UserBuffer
    {
        uint32_t address;
        std::vector<uint8_t>* bytes;
    };

    UserBuffer userBuffer(std::vector<uint8_t> bytes)
    {
        m_memory.push_back(std::move(bytes));
        std::vector<uint8_t>& block = m_memory.back();
        uint32_t address = ksim_user_map(block.data(), block.size());
        EXPECT_NE(address, 0u);
        return {address, &block};
    }

    // The ioctl argument record in user memory: its user address.
    uint32_t userRequest(uint32_t command, uint32_t reply, uint32_t length)
    {
        SpiRequest request{command, reply, length};
        std::vector<uint8_t> bytes(sizeof request);
        memcpy(bytes.data(), &request, sizeof request);
        return userBuffer(std::move(bytes)).address;
    }

    int openDevice(const char* name = "davinci_spi")
    {
        int fd = ksim_open(name);
        if (fd >= 0)
            m_openFiles.push_back(fd);
        return fd;
    }

    int closeDevice(int fd)
    {
        for (auto it = m_openFiles.begin(); it != m_openFiles.end(); ++it) {
            if (*it == fd) {
                m_openFiles.erase(it);
                break;
            }
        }
        return ksim_close(fd);
    }

private:
    std::deque<std::vector<uint8_t>> m_memory;
    std::vector<int> m_openFiles;
};

}  // namespace ksim

#endif
