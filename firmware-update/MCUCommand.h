#ifndef MCU_COMMAND_H
#define MCU_COMMAND_H

#include <cstdint>
#include <initializer_list>
#include <vector>

// One frame of the micro-controller's serial protocol: a request that encodes
// itself, or a response that decodes a received frame.
//
// Frame: 0xFE, the payload, the low 8 bits of the payload's sum, 0xFF.
// Nothing is escaped. Owns the frame built by encode. No lock: one thread
// uses a command object. Commands live in SafePointer<MCUCommand> handles.
class MCUCommand
{
public:
    // Request ids, response ids, and the ids of the commands that stand for any other.
    enum : int {
        VERSION_REQ = 20000,
        STATE_REQ = 20001,
        REBOOT_REQ = 20002,
        UPDATE_REQ = 20003,
        START_UPLOAD_REQ = 20004,
        STOP_UPLOAD_REQ = 20005,
        HARDWARE_INFO_REQ = 20006,
        SET_TO_BOOT_REQ = 20007,
        ALARM_OFF_REQ = 20008,
        RESET_REQ = 20009,
        VERSION_RESP = 21000,
        STATE_RESP = 21001,
        REBOOT_RESP = 21002,
        UPDATE_RESP = 21003,
        START_UPLOAD_RESP = 21004,
        STOP_UPLOAD_RESP = 21005,
        HARDWARE_INFO_RESP = 21006,
        RESET_RESP = 21009,
        NULL_REQ = 30000,
        NULL_RESP = 30001,
    };

    static constexpr uint8_t FRAME_START = 0xFE;
    static constexpr uint8_t FRAME_END = 0xFF;

    explicit MCUCommand(int id) : m_nId(id) {}
    virtual ~MCUCommand() = default;
    MCUCommand(const MCUCommand&) = delete;
    MCUCommand& operator=(const MCUCommand&) = delete;

    /// Builds the request frame. @returns 1 when built, 0 when this command
    /// has no frame to send (the base, the null request and every response).
    virtual int encode();
    /// Checks a received frame of length bytes and takes its value.
    /// @returns 1 when accepted, 0 when not (the value is then unchanged); the base accepts nothing.
    virtual int decode(const uint8_t* frame, int length);

    /// Frames the payload. @returns 1, or 0 for a missing payload.
    int buildFrame(const uint8_t* payload, int length);
    /// @returns the sum of the bytes; 0 for missing data or a length below 1.
    static unsigned int checksum(const uint8_t* data, int length);

    int getId() const { return m_nId; }
    /// The frame built by encode; null before.
    const uint8_t* getBuffer() const { return m_frame.empty() ? nullptr : m_frame.data(); }
    int getLength() const { return static_cast<int>(m_frame.size()); }
    void setTarget(int target) { m_nTarget = target; }
    int getTarget() const { return m_nTarget; }

protected:
    /// Frames the given payload bytes. @returns 1.
    int encodePayload(std::initializer_list<uint8_t> payload);
    /// Frames the given bytes followed by the target byte. @returns 1.
    int encodeAddressed(std::initializer_list<uint8_t> head);
    /// @returns whether the frame holds at least the given leading bytes.
    static bool startsWith(const uint8_t* frame, int length, std::initializer_list<uint8_t> head);

private:
    int m_nId;
    std::vector<uint8_t> m_frame;
    int m_nTarget = 0;
};

#endif
