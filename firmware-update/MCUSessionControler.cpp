/*
 * Implements the request and answer protocol over the session. communicate builds a request
 * through the factory and writes it, and receiveResponse hunts frames from 0xFE to 0xFF byte by
 * byte until one decodes. exchange pairs the two and reads one value through a getter of the typed
 * response. Each hunt and each clearInput runs against one deadline from overallDeadline, checked
 * before every byte read.
 */
#include "MCUSessionControler.h"

#include <cstdio>
#include <functional>
#include <limits>

#include "MCUCommandFactory.h"
#include "MCUHardwareInfoRespCommand.h"
#include "MCUStateRespCommand.h"
#include "MCUUpdateRespCommand.h"
#include "MCUVersionRespCommand.h"
#include "NoteLog.h"
#include "io/time_util.h"
#include "serial/UART.h"

namespace
{
// Marks a hunt without a limit; readByte skips the clock when it sees this value.
constexpr int64_t NO_DEADLINE = std::numeric_limits<int64_t>::max();
} // namespace

int MCUSessionControler::open()
{
    // Maps the session's 0 or -1 to this class's 1 or 0.
    return MCUSession::open() >= 0 ? 1 : 0;
}

int MCUSessionControler::communicate(int requestId)
{
    SafePointer<MCUCommand> request = createCommand(requestId);
    // The target goes on before encode builds the frame.
    request->setTarget(m_nTarget);
    if (request->encode() != 1) {
        puts("createCommand error");
        return 0;
    }
    printNote("MCUSessionControler::communicate 1111111111\n");
    // A frame only partly written is no request the controller can take.
    if (SendCommand(request->getBuffer(), request->getLength()) != request->getLength())
        return 0;
    printNote("MCUSessionControler::communicate 22222222222\n");
    return 1;
}

int MCUSessionControler::receiveResponse(SafePointer<MCUCommand>& out, int responseId)
{
    // Made once and reused for every frame tried; only a frame that decodes is handed out.
    SafePointer<MCUCommand> response = createResponse(responseId);
    // One deadline for the whole hunt, so a stream of frames that fail to decode cannot keep it
    // going past the limit.
    const int64_t deadline = overallDeadline();
    for (;;) {
        uint8_t frame[FRAME_BUFFER_SIZE] = {};
        int length = 0;
        if (huntFrame(frame, length, deadline) != 1)
            return 0;
        if (response->decode(frame, length) == 1) {
            out = response;
            return 1;
        }
        printNote("parseCommand failed!\n");
    }
}

int MCUSessionControler::clearInput()
{
    const int64_t deadline = overallDeadline();
    uint8_t byte = 0;
    int result = 0;
    // Ends at the first read that returns 0 or an error, meaning one quiet time-out, or once the
    // deadline has passed.
    do {
        result = RecvCommand(&byte, 1);
    } while (result > 0 && getUptimeMilliseconds() < deadline);
    return result;
}

int MCUSessionControler::getVersion(std::string& version)
{
    return exchange<MCUVersionRespCommand>(MCUCommand::VERSION_REQ, MCUCommand::VERSION_RESP, version,
                                           &MCUVersionRespCommand::getVersion);
}

int MCUSessionControler::getVersion(FirmwareVersion& version)
{
    return exchange<MCUVersionRespCommand>(MCUCommand::VERSION_REQ, MCUCommand::VERSION_RESP, version,
                                           &MCUVersionRespCommand::getFirmwareVersion);
}

int MCUSessionControler::getState(int& state)
{
    return exchange<MCUStateRespCommand>(MCUCommand::STATE_REQ, MCUCommand::STATE_RESP, state,
                                         &MCUStateRespCommand::getState);
}

int MCUSessionControler::getUpdateSignal(uint8_t& signal)
{
    return exchange<MCUUpdateRespCommand>(MCUCommand::UPDATE_REQ, MCUCommand::UPDATE_RESP, signal,
                                          &MCUUpdateRespCommand::getUpdateSignal);
}

int MCUSessionControler::getHardwareInfo(std::string& hardwareInfo)
{
    return exchange<MCUHardwareInfoRespCommand>(MCUCommand::HARDWARE_INFO_REQ, MCUCommand::HARDWARE_INFO_RESP,
                                                hardwareInfo, &MCUHardwareInfoRespCommand::getHardwareInfo);
}

template <class Response, class Value, class Getter>
int MCUSessionControler::exchange(int requestId, int responseId, Value& value, Getter getter)
{
    SafePointer<MCUCommand> response;
    if (communicate(requestId) != 1 || receiveResponse(response, responseId) != 1)
        return 0;
    // Response must be the class the factory makes for responseId, as each caller's pair of ids
    // and type keeps.
    const SafePointer<Response> typed(response);
    value = std::invoke(getter, typed.operator->());
    return 1;
}

int MCUSessionControler::huntFrame(uint8_t* frame, int& length, int64_t deadline)
{
    uint8_t byte = 0;
    int result = 0;
    do {
        // Bytes before a 0xFE are dropped: a stray 12 34 FE 05 keeps FE 05 onward.
        result = readByte(byte, deadline);
    } while (result > 0 && byte != MCUCommand::FRAME_START);
    length = 0;
    if (result > 0)
        frame[length++] = byte;
    // A frame ends at its first 0xFF.
    while (result > 0 && frame[length - 1] != MCUCommand::FRAME_END) {
        result = readByte(byte, deadline);
        if (result <= 0)
            break;
        // Checked before storing, so a 33rd byte from the 0xFE on ends the hunt with failure and
        // is never written past the 32-byte buffer.
        if (length == FRAME_BUFFER_SIZE) {
            printf("szRecvCommandBuf out of range: %d \n", length + 1);
            return 0;
        }
        frame[length++] = byte;
    }
    if (result > 0)
        return 1;
    printNoteFormat("recvCommand Ret = %d\n", result);
    return 0;
}

int MCUSessionControler::readByte(uint8_t& byte, int64_t deadline)
{
    // The deadline is checked before each byte, so a read already waiting may run up to one
    // time-out past it.
    if (deadline != NO_DEADLINE && getUptimeMilliseconds() >= deadline)
        return 0;
    return RecvCommand(&byte, 1);
}

int64_t MCUSessionControler::overallDeadline() const
{
    // Example: a time-out of 0 waits 500 ms per read, giving a limit 1000 ms from now; a negative
    // time-out gives no limit.
    const int64_t readMs = UART::readWaitMs(getTimeout());
    if (readMs < 0)
        return NO_DEADLINE;
    return getUptimeMilliseconds() + READS_PER_EXCHANGE * readMs;
}
