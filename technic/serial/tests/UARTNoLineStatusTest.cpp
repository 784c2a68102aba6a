#include <gtest/gtest.h>

#include <vector>

#include "SerialPeer.h"
#include "serial/UART.h"

// Built without the platform layer: a pseudo-terminal has no line status
// register, so the transmitter state cannot be read.

TEST(UARTNoLineStatusTest, WriteReportsFailureAfterWritingWhenTheLineStatusCannotBeRead)
{
    SerialPeer line;
    UART port;
    ASSERT_EQ(1, port.open(line.portPath()));
    const std::vector<uint8_t> frame{0xFE, 0x05, 0x09, 0x01, 0x00, 0x0F, 0xFF};
    EXPECT_EQ(-1, port.write(frame.data(), static_cast<int>(frame.size())));
    EXPECT_EQ(frame, line.receive(frame.size()));
    port.close();
}
