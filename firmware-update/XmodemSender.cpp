#include "XmodemSender.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>

#include "NoteLog.h"
#include "io/io_util.h"
#include "io/time_util.h"
#include "serial/SerialLine.h"

namespace
{
// Offsets within a block on the wire.
constexpr int NUMBER_OFFSET = 1;
constexpr int COMPLEMENT_OFFSET = 2;
constexpr int DATA_OFFSET = 3;
constexpr int CRC_OFFSET = DATA_OFFSET + XmodemSender::BLOCK_DATA_SIZE;

constexpr unsigned char PADDING = 0x00;
constexpr uint16_t CRC_POLYNOMIAL = 0x1021;

// The CRC of each byte value, shifted through the polynomial bit by bit at
// compile time: a block's CRC then takes one step per byte, which keeps the
// time between an ACK and the next block short.
constexpr std::array<uint16_t, 256> makeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        auto crc = static_cast<uint16_t>(value << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ CRC_POLYNOMIAL : crc << 1);
        table[value] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> CRC_TABLE = makeCrcTable();

constexpr unsigned char ABORT_SEQUENCE[] = {XmodemSender::CAN, XmodemSender::CAN, XmodemSender::CAN,
                                            XmodemSender::CAN};
// A descriptor that keeps refusing the abort sequence is given up after this many writes.
constexpr int MAX_ABORT_WRITES = 10;

// waitForByte's answer when no byte came in time or the line failed.
constexpr int NO_BYTE = -1;

} // namespace

XmodemSender::~XmodemSender()
{
    close();
}

int XmodemSender::open(const std::string& devicePath)
{
    close();
    // O_NOCTTY: the line must never become the controlling terminal of a
    // tool started without one, whose hang-up would then end the tool.
    m_nFd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY);
    if (m_nFd < 0) {
        m_nFd = -1;
        return 0;
    }
    return serialSetRawMode(m_nFd);
}

void XmodemSender::close()
{
    if (m_nFd == -1)
        return;
    ::close(m_nFd);
    m_nFd = -1;
}

int XmodemSender::setBaudRate(int baudRate)
{
    return keepSettingWhenApplied(serialSetBaudRate(m_nFd, baudRate), m_nBaudRate, baudRate);
}

int XmodemSender::setDataBits(int dataBits)
{
    return keepSettingWhenApplied(serialSetDataBits(m_nFd, dataBits), m_nDataBits, dataBits);
}

int XmodemSender::setStopBits(int stopBits)
{
    return keepSettingWhenApplied(serialSetStopBits(m_nFd, stopBits), m_nStopBits, stopBits);
}

int XmodemSender::setParity(int parity)
{
    return keepSettingWhenApplied(serialSetParity(m_nFd, parity), m_nParity, parity);
}

int XmodemSender::clearInput(int fd)
{
    return tcflush(fd, TCIFLUSH) == 0 ? 0 : -1;
}

uint16_t XmodemSender::crc16(const unsigned char* data, uint16_t length)
{
    uint16_t crc = 0;
    for (uint16_t index = 0; index < length; ++index)
        crc = static_cast<uint16_t>((crc << 8) ^ CRC_TABLE[((crc >> 8) ^ data[index]) & 0xFF]);
    return crc;
}

int XmodemSender::sendFile(const std::string& path)
{
    printNote("Xmodem start !! \n");
    std::unique_ptr<FILE, FileCloser> image(fopen(path.c_str(), "rb"));
    if (!image) {
        printNote("Can't open file!");
        return SEND_FILE_NOT_OPENED;
    }
    printNoteFormat("open flie success !(%s)\n", path.c_str());

    // Only what the receiver sends from now on counts. Reading the line
    // until it falls silent would never end with a receiver that repeats
    // its start request every second.
    clearInput(m_nFd);
    const int start = waitForByte();
    if (start == NO_BYTE) {
        printNote("Revcice Command TimeOut");
        return SEND_TIMED_OUT;
    }
    printNoteFormat("Reviced start Command!  CommandId:0X%x\n", static_cast<unsigned>(start));

    int result = sendBlocks(image.get());
    if (result == SEND_OK)
        result = sendEndOfTransfer();
    if (result != SEND_OK)
        return result;
    printNote("OK\r\n");
    printNote("Sending file complete\r\n");
    image.reset();
    printNoteFormat("send flie success !(%s)\n", path.c_str());
    return SEND_OK;
}

int XmodemSender::sendBlocks(FILE* image)
{
    unsigned char block[BLOCK_SIZE];
    int blockNumber = 0;
    int repeats = 0;
    // Any start byte counts as the acknowledgement of a block 0.
    int reply = ACK;
    for (;;) {
        switch (reply) {
        case NO_BYTE:
            return giveUpSilent();
        case ACK: {
            const int loaded = loadBlock(image, blockNumber + 1, block);
            if (loaded == 0)
                return SEND_OK;
            if (loaded < 0) {
                // A short image must never be reported as sent. The line
                // is ours, not a note: standard error, outside the note log.
                fprintf(stderr, "Can't read file!\n");
                sendAbort();
                return SEND_FILE_NOT_READ;
            }
            ++blockNumber;
            repeats = 0;
            reply = sendBlockAndWait(block, blockNumber, false);
            break;
        }
        case NAK:
            if (repeats >= MAX_BLOCK_REPEATS) {
                printNote("Retry too many times,Quit!\r\n");
                sendAbort();
                return SEND_TOO_MANY_RETRIES;
            }
            ++repeats;
            reply = sendBlockAndWait(block, blockNumber, true);
            break;
        case CAN:
            printNote("cancel transfer !\r\n");
            return SEND_CANCELLED;
        default:
            printNoteFormat("Revice Command Error! CommandId:%d\r\n", reply);
            sendAbort();
            return SEND_UNEXPECTED_BYTE;
        }
    }
}

int XmodemSender::sendBlockAndWait(const unsigned char* block, int blockNumber, bool repeat)
{
    const int written = writeBlock(block);
    if (repeat)
        printNoteFormat("Retry for ACK,%d,%d...", blockNumber, written);
    else
        printNoteFormat("waiting for ACK,%d,%d,...", blockNumber, written);
    const int reply = waitForByte();
    if (reply == ACK)
        printNote(repeat ? "OK\r\n" : "Ok!\r\n");
    else if (reply != NO_BYTE)
        printNote("Error!\r\n");
    return reply;
}

int XmodemSender::sendEndOfTransfer()
{
    printNote("Waiting for complete ACK ...");
    // A receiver that never acknowledges the end, or cancels it, must not
    // keep the sender going for ever.
    for (int sent = 0; sent < MAX_EOT_SENDS; ++sent) {
        writeAll(m_nFd, &EOT, 1);
        const int reply = waitForByte();
        if (reply == NO_BYTE)
            return giveUpSilent();
        if (reply == ACK)
            return SEND_OK;
        if (reply == CAN) {
            printNote("cancel transfer !\r\n");
            return SEND_CANCELLED;
        }
    }
    printNote("Retry too many times,Quit!\r\n");
    sendAbort();
    return SEND_TOO_MANY_RETRIES;
}

int XmodemSender::loadBlock(FILE* image, int blockNumber, unsigned char* block)
{
    unsigned char* data = block + DATA_OFFSET;
    const size_t loaded = fread(data, 1, BLOCK_DATA_SIZE, image);
    if (loaded < static_cast<size_t>(BLOCK_DATA_SIZE) && ferror(image) != 0)
        return -1;
    if (loaded == 0)
        return 0;
    if (loaded < static_cast<size_t>(BLOCK_DATA_SIZE)) {
        printNote("Start filling the last frame!\r\n");
        std::fill(data + loaded, data + BLOCK_DATA_SIZE, PADDING);
    }
    const auto number = static_cast<unsigned char>(blockNumber & 0xFF);
    block[0] = STX;
    block[NUMBER_OFFSET] = number;
    block[COMPLEMENT_OFFSET] = static_cast<unsigned char>(~number);
    const uint16_t crc = crc16(data, BLOCK_DATA_SIZE);
    block[CRC_OFFSET] = static_cast<unsigned char>(crc >> 8);
    block[CRC_OFFSET + 1] = static_cast<unsigned char>(crc & 0xFF);
    return static_cast<int>(loaded);
}

int XmodemSender::writeBlock(const unsigned char* block)
{
    // The answer is awaited at once: the receiver replies only after the
    // whole block has reached it.
    size_t written = 0;
    writeAll(m_nFd, block, BLOCK_SIZE, &written);
    return written > 0 ? static_cast<int>(written) : -1;
}

int XmodemSender::waitForByte()
{
    // A time-out of 0 still reads the line once; below 0 it would otherwise
    // never pass, so it counts as 0.
    if (m_nTimeoutSec <= 0)
        return readOneByte();
    const int64_t deadline = getUptimeMilliseconds() + static_cast<int64_t>(m_nTimeoutSec) * 1000;
    for (;;) {
        const int64_t left = deadline - getUptimeMilliseconds();
        if (left < 0)
            return NO_BYTE;
        pollfd watch{m_nFd, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(std::min<int64_t>(left + 1, INT_MAX)));
        if (ready < 0 && errno != EINTR)
            return NO_BYTE;
        if (ready <= 0)
            continue;
        unsigned char byte = 0;
        const ssize_t got = ::read(m_nFd, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Hung up or failed: no byte will come on this line.
        return NO_BYTE;
    }
}

int XmodemSender::readOneByte()
{
    // In raw mode (VMIN 0, VTIME 30) the read itself waits up to 3 s for a byte.
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = ::read(m_nFd, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR)
            continue;
        return NO_BYTE;
    }
}

int XmodemSender::giveUpSilent()
{
    printNote("Revcice Command TimeOut");
    sendAbort();
    return SEND_TIMED_OUT;
}

void XmodemSender::sendAbort()
{
    for (int attempt = 0; attempt < MAX_ABORT_WRITES; ++attempt) {
        const ssize_t written = ::write(m_nFd, ABORT_SEQUENCE, sizeof ABORT_SEQUENCE);
        if (written == static_cast<ssize_t>(sizeof ABORT_SEQUENCE))
            return;
    }
}
