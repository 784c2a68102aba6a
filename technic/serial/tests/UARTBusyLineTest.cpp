#include <gtest/gtest.h>

#include <vector>

#include "SerialPeer.h"
#include "serial/UART.h"

// Built with a line driver whose transmitter never empties.

TEST(UARTBusyLineTest, WriteGivesUpWhenTheTransmitterNeverEmpties)
{
    SerialPeer line;
    UART port;
    ASSERT_EQ(1, port.open(line.portPath()));
    ASSERT_EQ(1, port.SetupSerial(115200, 8, 0, 0));
    const std::vector<uint8_t> frame{0xFE, 0x05, 0x07, 0x01, 0x00, 0x0D, 0xFF};
    const long long waited =
        millisecondsOf([&] { EXPECT_EQ(-1, port.write(frame.data(), static_cast<int>(frame.size()))); });
    // Generous: two seconds plus four times the bytes' time on the wire.
    EXPECT_GE(waited, 1900);
    EXPECT_LT(waited, 6000);
    EXPECT_EQ(frame, line.receive(frame.size()));
    port.close();
}

TEST(UARTBusyLineTest, TheLimitGrowsWithTheTimeOnTheWire)
{
    SerialPeer line;
    UART port;
    ASSERT_EQ(1, port.open(line.portPath()));
    ASSERT_EQ(1, port.SetupSerial(9600, 8, 0, 0));
    // 512 bytes of 12 bits at 9600 baud: 640 ms on the wire, 2560 ms allowed for them.
    const std::vector<uint8_t> block(512, 0x55);
    const long long waited =
        millisecondsOf([&] { EXPECT_EQ(-1, port.write(block.data(), static_cast<int>(block.size()))); });
    EXPECT_GE(waited, 4400);
    EXPECT_LT(waited, 9000);
    EXPECT_EQ(block, line.receive(block.size()));
    port.close();
}
