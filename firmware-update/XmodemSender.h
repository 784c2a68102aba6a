#ifndef XMODEM_SENDER_H
#define XMODEM_SENDER_H

#include <cstdint>
#include <cstdio>
#include <string>

// Sends one file over a serial line with XMODEM-1K: 1024-byte blocks, each
// protected by CRC-16/XMODEM, the last one padded with 0x00, then EOT.
//
// Owns the serial descriptor from open until close (the destructor closes it
// too); it opens the device itself and does not share it. No lock: one sender
// serves one transfer on one thread. Every step is reported through the note
// log, except an image that fails while it is read, which is said on
// standard error (the note log holds the sender's own notes alone). Line
// setters return 1/0; sendFile returns 0 or one of the negative SEND_ codes
// below.
class XmodemSender
{
public:
    static constexpr int BLOCK_DATA_SIZE = 1024;
    // STX, block number, its complement, the data, CRC high and low byte.
    static constexpr int BLOCK_SIZE = 3 + BLOCK_DATA_SIZE + 2;

    static constexpr unsigned char STX = 0x02;
    static constexpr unsigned char EOT = 0x04;
    static constexpr unsigned char ACK = 0x06;
    static constexpr unsigned char NAK = 0x15;
    static constexpr unsigned char CAN = 0x18;

    // Results of sendFile.
    static constexpr int SEND_OK = 0;
    static constexpr int SEND_FILE_NOT_OPENED = -1;
    static constexpr int SEND_TIMED_OUT = -2;
    static constexpr int SEND_CANCELLED = -3;
    static constexpr int SEND_TOO_MANY_RETRIES = -4;
    static constexpr int SEND_UNEXPECTED_BYTE = -5;
    static constexpr int SEND_FILE_NOT_READ = -6;

    // A block goes out once and then at most this many times again (12
    // sends): the twelfth NAK in a row ends the transfer.
    static constexpr int MAX_BLOCK_REPEATS = 11;
    // EOT goes out at most this often before the transfer is given up.
    static constexpr int MAX_EOT_SENDS = 10;

    XmodemSender() = default;
    ~XmodemSender();
    XmodemSender(const XmodemSender&) = delete;
    XmodemSender& operator=(const XmodemSender&) = delete;

    /// Opens the device and puts the line in raw mode.
    /// @returns 1 on success; 0 when the open fails (closed) or the line cannot be set (left open).
    int open(const std::string& devicePath);
    /// Closes the device when open.
    void close();

    /// @returns 1 when applied (a rate outside the table changes nothing and counts as applied), else 0.
    int setBaudRate(int baudRate);
    /// @returns 1 for 5 to 8 applied, else 0.
    int setDataBits(int dataBits);
    /// @returns 1 for the codes 0 (one stop bit) and 2 (two) applied, else 0.
    int setStopBits(int stopBits);
    /// @returns 1 for the codes 0 to 4 applied (1 odd, 2 even, others none), else 0.
    int setParity(int parity);
    int getBaudRate() const { return m_nBaudRate; }
    int getDataBits() const { return m_nDataBits; }
    int getStopBits() const { return m_nStopBits; }
    int getParity() const { return m_nParity; }
    /// How long each wait for a receiver byte may last. 0 is one read of the
    /// line, which gives up after the line's read wait (3 s); a negative
    /// value counts as 0, so that no wait lasts for ever.
    void setTimeout(int seconds) { m_nTimeoutSec = seconds; }

    /// Drops whatever input is pending on the descriptor, without waiting
    /// for the line to fall silent. @returns 0, or -1 when the drop failed.
    int clearInput(int fd);
    /// @returns the CRC-16/XMODEM of the bytes (0 for none).
    static uint16_t crc16(const unsigned char* data, uint16_t length);

    /// Sends the file. @returns SEND_OK once the receiver acknowledged the
    /// end of the transfer, else a negative SEND_ code. Every failure after
    /// the receiver started is ended with four CAN bytes, except a cancel
    /// from the receiver.
    int sendFile(const std::string& path);

private:
    struct FileCloser
    {
        void operator()(FILE* file) const { fclose(file); }
    };

    /// Sends the image block by block. @returns SEND_OK at its end, else a negative SEND_ code.
    int sendBlocks(FILE* image);
    /// Sends EOT until acknowledged. @returns SEND_OK, else a negative SEND_ code.
    int sendEndOfTransfer();
    /// Reads the next data into block and completes it as block blockNumber.
    /// @returns the data bytes read (0 at the end of the image), or -1 when the read failed.
    int loadBlock(FILE* image, int blockNumber, unsigned char* block);
    /// @returns the bytes written, or -1 when none could be.
    int writeBlock(const unsigned char* block);
    /// Sends (repeat: again) the block and waits for the answer. @returns the answer byte, or -1 for none.
    int sendBlockAndWait(const unsigned char* block, int blockNumber, bool repeat);
    /// @returns the next byte from the receiver (0 to 255), or -1 when none came
    /// within the time-out or the line failed.
    int waitForByte();
    /// One read of the line, which waits at most the line's read wait.
    /// @returns the byte, or -1 when none came or the line failed.
    int readOneByte();
    /// Ends a transfer whose receiver fell silent. @returns SEND_TIMED_OUT.
    int giveUpSilent();
    /// Sends the four CAN bytes that end a transfer.
    void sendAbort();

    int m_nBaudRate = 9600;
    int m_nDataBits = 8;
    int m_nStopBits = 0;
    int m_nParity = 0;
    int m_nFd = -1;
    int m_nTimeoutSec = 15;
};

#endif
