// Fuzz target of the micro-controller's frames: request encoding, the decode
// of each response class, and the session's hunt for an answer among the
// bytes of the line.
//
// Input: byte 0 picks the request and the response asked for, byte 1 the
// target byte; the rest are the bytes that arrive on the line (the first
// LINE_LIMIT of them go through the session).
//
// A regular file stands in for the line: raw mode fails on it (the session's
// open reports failure, and the port stays open, as UART documents), and its
// end reads as silence at once, so each hunt ends without a time-out.
//
// Findings: a crash or a read past the frame; a request frame that is not
// 0xFE, payload, checksum, 0xFF; a decode that accepts or takes a value other
// than the frame table says; a hunt whose result differs from a plain walk
// over the line (frames from 0xFE to the first 0xFF, at most 32 bytes,
// skipped until one decodes).

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MCUCommandFactory.h"
#include "MCUHardwareInfoRespCommand.h"
#include "MCUSessionControler.h"
#include "MCUStateRespCommand.h"
#include "MCUUpdateRespCommand.h"
#include "MCUVersionRespCommand.h"
#include "NoteLog.h"
#include "TestFiles.h"

namespace
{
// Room for several frames of 32 bytes and the noise between them.
constexpr size_t LINE_LIMIT = 160;
constexpr int RESPONSE_IDS[] = {21000, 21001, 21002, 21003, 21004, 21005, 21006, 21007, 21009, 30001};
constexpr size_t RESPONSE_COUNT = sizeof RESPONSE_IDS / sizeof RESPONSE_IDS[0];
constexpr uint8_t START = MCUCommand::FRAME_START;
constexpr uint8_t END = MCUCommand::FRAME_END;

bool startsWith(const std::vector<uint8_t>& frame, std::initializer_list<uint8_t> head)
{
    return frame.size() >= head.size() && std::equal(head.begin(), head.end(), frame.begin());
}

std::string hexText(std::vector<uint8_t>::const_iterator begin, std::vector<uint8_t>::const_iterator end)
{
    std::string text;
    for (auto byte = begin; byte != end; ++byte) {
        char digits[3] = {};
        snprintf(digits, sizeof digits, "%02x", *byte);
        text += digits;
    }
    return text;
}

/// What the frame table makes of a frame for the response id: "" when the
/// frame is rejected, else the kind of value and the value.
std::string expectedValue(int responseId, const std::vector<uint8_t>& frame)
{
    switch (responseId) {
    case MCUCommand::VERSION_RESP:
        if (frame.size() < 7 || !startsWith(frame, {START, 0x06, 0x02, 0x03}))
            return "";
        return "version " + std::to_string(frame[4]) + std::to_string(frame[5]) + std::to_string(frame[6]);
    case MCUCommand::STATE_RESP:
        if (frame.size() < 5 || !startsWith(frame, {START, 0x05, 0x02, 0x01}))
            return "";
        return "state " + std::to_string(frame[4]);
    case MCUCommand::UPDATE_RESP:
        if (frame.size() < 5 || !startsWith(frame, {START, 0x05, 0x06, 0x01}))
            return "";
        return std::string("signal ") + (frame[4] == 0 ? "1" : "0");
    case MCUCommand::HARDWARE_INFO_RESP:
        // A count that claims more bytes than the frame holds is rejected.
        if (frame.size() < 4 || !startsWith(frame, {START, 0x06, 0x0C}) || 4u + frame[3] > frame.size())
            return "";
        return "hardware " + hexText(frame.begin() + 4, frame.begin() + 4 + frame[3]);
    default:
        return "";
    }
}

/// The value a decoded response holds, in the form of expectedValue.
std::string heldValue(const SafePointer<MCUCommand>& response)
{
    switch (response->getId()) {
    case MCUCommand::VERSION_RESP:
        return "version " + SafePointer<MCUVersionRespCommand>(response)->getVersion();
    case MCUCommand::STATE_RESP:
        return "state " + std::to_string(SafePointer<MCUStateRespCommand>(response)->getState());
    case MCUCommand::UPDATE_RESP:
        return "signal " + std::to_string(SafePointer<MCUUpdateRespCommand>(response)->getUpdateSignal());
    case MCUCommand::HARDWARE_INFO_RESP:
        return "hardware " + SafePointer<MCUHardwareInfoRespCommand>(response)->getHardwareInfo();
    default:
        return "none";
    }
}

/// Decodes the bytes, in a buffer of exactly their size, with a fresh
/// response. @returns its value as heldValue gives it, or "" when it rejected them.
std::string decodedValue(int responseId, const std::vector<uint8_t>& frame)
{
    SafePointer<MCUCommand> response = createResponse(responseId);
    std::unique_ptr<uint8_t[]> exact(new uint8_t[frame.empty() ? 1 : frame.size()]);
    std::copy(frame.begin(), frame.end(), exact.get());
    if (response->decode(frame.empty() ? nullptr : exact.get(), static_cast<int>(frame.size())) != 1)
        return "";
    return heldValue(response);
}

void checkEncode(int requestId, int target)
{
    SafePointer<MCUCommand> request = createCommand(requestId);
    request->setTarget(target);
    const bool known = requestId >= MCUCommand::VERSION_REQ && requestId <= MCUCommand::RESET_REQ;
    KW_FUZZ_CHECK(request->encode() == (known ? 1 : 0));
    if (!known) {
        KW_FUZZ_CHECK(request->getBuffer() == nullptr && request->getId() == MCUCommand::NULL_REQ);
        return;
    }
    const std::vector<uint8_t> frame(request->getBuffer(), request->getBuffer() + request->getLength());
    KW_FUZZ_CHECK(frame.size() >= 3 && frame.front() == START && frame.back() == END);
    unsigned sum = 0;
    for (size_t i = 1; i + 2 < frame.size(); ++i)
        sum += frame[i];
    KW_FUZZ_CHECK(frame[frame.size() - 2] == (sum & 0xFF));
}

void checkDecodes(const std::vector<uint8_t>& bytes)
{
    for (const int responseId : RESPONSE_IDS) {
        KW_FUZZ_CHECK(decodedValue(responseId, bytes) == expectedValue(responseId, bytes));
    }
}

/// The hunt as the frame table describes it. @returns the value of the first
/// frame that the table accepts, or "" for none before silence or an over-long frame.
std::string plainHunt(int responseId, const std::vector<uint8_t>& line)
{
    size_t position = 0;
    for (;;) {
        while (position < line.size() && line[position] != START)
            ++position;
        if (position == line.size())
            return "";
        std::vector<uint8_t> frame{line[position++]};
        while (frame.back() != END) {
            if (position == line.size() || frame.size() == MCUSessionControler::FRAME_BUFFER_SIZE)
                return "";
            frame.push_back(line[position++]);
        }
        const std::string value = expectedValue(responseId, frame);
        if (!value.empty())
            return value;
    }
}

void checkHunt(int responseId, const std::vector<uint8_t>& line)
{
    const std::string linePath = fuzzScratch().file("line");
    writeBytes(linePath, std::string(line.begin(), line.end()));
    MCUSessionControler session;
    session.setDeviceName(linePath);
    session.setTimeout(-1);
    session.open();

    SafePointer<MCUCommand> response;
    const std::string expected = plainHunt(responseId, line);
    const int found = session.receiveResponse(response, responseId);
    KW_FUZZ_CHECK(found == (expected.empty() ? 0 : 1));
    if (found == 1)
        KW_FUZZ_CHECK(heldValue(response) == expected);
    KW_FUZZ_CHECK(session.clearInput() == 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    silenceStandardOutput();
    // The notes go nowhere: their folder does not exist.
    setNoteLogPath(fuzzScratch().file("no-folder/MCUUpdateNote.log"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KW_FUZZ_CHECK(!fuzzScratch().path().empty());
    const uint8_t selector = size > 0 ? data[0] : 0;
    const int target = size > 1 ? data[1] | (selector & 0x80) << 1 : 0;
    const std::vector<uint8_t> bytes(data + (size > 2 ? 2 : size), data + size);

    checkEncode(MCUCommand::VERSION_REQ + selector % 12, target);
    checkDecodes(bytes);
    const std::vector<uint8_t> line(bytes.begin(), bytes.begin() + static_cast<long>(std::min(bytes.size(), LINE_LIMIT)));
    checkHunt(RESPONSE_IDS[selector % RESPONSE_COUNT], line);
    return 0;
}
