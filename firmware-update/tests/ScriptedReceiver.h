#ifndef SCRIPTED_RECEIVER_H
#define SCRIPTED_RECEIVER_H

#include <string>
#include <vector>

// The receiving end of an XMODEM-1K transfer as a test scripts it, on the
// master of a pseudo-terminal: it sends the bytes the script asks for and
// reads what the sender puts on the line, frame by frame.
//
// Does not own the descriptor; it keeps the master in packet mode while it
// lives, so that it also learns when the sender drops its pending input,
// and holds what it has read but not yet handed out. Every read is limited
// in time, so a sender that stops short fails the test instead of hanging it.
class ScriptedReceiver
{
public:
    // How long a read waits for the sender by default.
    static constexpr int DEFAULT_WAIT_MS = 5000;

    // What the sender put on the line.
    struct Frame
    {
        enum Kind
        {
            BLOCK,   // STX and the rest of a block
            END,     // EOT
            CANCEL,  // CAN
            OTHER,   // any other single byte (byte tells which)
            NOTHING, // nothing within the wait, or a block cut short
        };
        Kind kind = NOTHING;
        int byte = -1;        // first byte
        int number = -1;      // block number byte
        int complement = -1;  // its complement byte
        bool crcMatches = false;
        std::vector<unsigned char> data; // the block's 1024 data bytes
    };

    // What a receiver that acknowledges everything got.
    struct Transfer
    {
        std::vector<unsigned char> data;
        std::vector<int> blockNumbers;
        bool blocksIntact = true; // every complement and CRC matched
        int endsSeen = 0;
    };

    explicit ScriptedReceiver(int fd);
    ~ScriptedReceiver();
    ScriptedReceiver(const ScriptedReceiver&) = delete;
    ScriptedReceiver& operator=(const ScriptedReceiver&) = delete;

    void send(unsigned char byte);
    /// Forgets the input drops seen so far.
    void forgetInputDrops();
    /// Waits until the sender drops its pending input; bytes sent before
    /// that cannot start the transfer. @returns false when it did not in time.
    bool awaitInputDrop(int timeoutMs = DEFAULT_WAIT_MS);
    /// @returns the next byte, or -1 when none comes within timeoutMs.
    int readByte(int timeoutMs = DEFAULT_WAIT_MS);
    /// @returns the next frame; a block is read whole.
    Frame readFrame(int timeoutMs = DEFAULT_WAIT_MS);
    /// @returns the bytes that come until count are in or the wait ends.
    std::string readBytes(size_t count, int timeoutMs = DEFAULT_WAIT_MS);
    /// @returns true when no byte comes within ms.
    bool staysSilent(int ms);
    /// Acknowledges every block and the end; the start byte must already be sent.
    Transfer receiveAll();

private:
    bool readLine(int timeoutMs);

    int m_nFd;
    std::string m_strPending;
    int m_nStatus = 0;
};

#endif
