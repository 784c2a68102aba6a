#ifndef MCU_SESSION_CONTROLER_H
#define MCU_SESSION_CONTROLER_H

#include <cstdint>
#include <string>

#include "FirmwareVersion.h"
#include "MCUCommand.h"
#include "MCUSession.h"
#include "core/SafePointer.h"

// The controller's protocol over a session: makes a request by id for the
// target controller, sends it, and hunts and decodes the answer.
//
// Locking is the session's: each frame written and each byte read holds the
// session mutex on its own, so another thread's frames may go out between a
// request and its answer; their answers fail to decode and are passed over.
// Every operation returns 1 for success and 0 for failure; the hunt for an
// answer and the draining of input end within an overall limit of
// READS_PER_EXCHANGE read time-outs (none when the time-out is negative).
class MCUSessionControler : public MCUSession
{
public:
    /// The hunt holds at most this many bytes from the 0xFE on.
    static constexpr int FRAME_BUFFER_SIZE = 32;
    /// Read time-outs that one hunt for an answer, or one draining, may take.
    static constexpr int READS_PER_EXCHANGE = 2;

    void setTarget(int target) { m_nTarget = target; }
    int getTarget() const { return m_nTarget; }
    /// @returns 1 when the session opened and is set up, else 0.
    int open();

    /// Makes, encodes and writes the request for the target.
    /// @returns 1 when the whole frame was written, else 0.
    int communicate(int requestId);
    /// Reads frames until one decodes as the response.
    /// @returns 1 with the decoded response in out; 0 on silence, a read
    /// error, an over-long frame or the overall limit.
    int receiveResponse(SafePointer<MCUCommand>& out, int responseId);
    /// Reads and drops single bytes until the line is quiet for one read
    /// time-out or the overall limit passes. @returns the last read's result.
    int clearInput();

    /// Senders: @returns 1 when the request was written, else 0.
    int reset() { return communicate(MCUCommand::RESET_REQ); }
    int reboot() { return communicate(MCUCommand::REBOOT_REQ); }
    int stopUpload() { return communicate(MCUCommand::STOP_UPLOAD_REQ); }
    int startUpload() { return communicate(MCUCommand::START_UPLOAD_REQ); }
    int setToBoot() { return communicate(MCUCommand::SET_TO_BOOT_REQ); }

    /// Exchanges: @returns 1 with the value, else 0 (no retry here).
    int getVersion(std::string& version);
    int getVersion(FirmwareVersion& version);
    int getState(int& state);
    int getUpdateSignal(uint8_t& signal);
    int getHardwareInfo(std::string& hardwareInfo);

private:
    /// @returns 1 when a frame from 0xFE to 0xFF is in frame (length set),
    /// 0 after reporting why the hunt ended.
    int huntFrame(uint8_t* frame, int& length, int64_t deadline);
    /// @returns the single-byte read's result, or 0 once the deadline has passed.
    int readByte(uint8_t& byte, int64_t deadline);
    /// The uptime in milliseconds at which an exchange or a draining gives up.
    int64_t overallDeadline() const;
    template <class Response, class Value, class Getter>
    int exchange(int requestId, int responseId, Value& value, Getter getter);

    int m_nTarget = 0;
};

#endif
