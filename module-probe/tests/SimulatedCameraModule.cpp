/*
 * Implements the simulated module. The constructor starts a thread running serve, which gathers
 * each 11-byte request from the peer in 50 ms looks. It logs the request under the mutex, wakes
 * waiters and sends the scripted reply for that request's index. The destructor raises the stop
 * flag, which readRequest checks between looks, so the thread ends within about one look and can
 * be joined.
 */
#include "SimulatedCameraModule.h"

#include <algorithm>

#include "probe_frame.h"

namespace
{
// The three version bytes sit at indexes 13 to 15.
constexpr size_t VERSION_AT = 13;
constexpr size_t CHECKSUM_AT = 20;
constexpr size_t REPLY_PAYLOAD_LENGTH = 16;
// The longest a single receive waits, which bounds how long stopping takes.
constexpr int QUIET_LOOK_MS = 50;
} // namespace

SimulatedCameraModule::SimulatedCameraModule(const SerialPeer& peer, std::vector<Bytes> replies)
    : m_peer(peer), m_replies(std::move(replies)), m_thread([this] { serve(); })
{
}

SimulatedCameraModule::~SimulatedCameraModule()
{
    // Without the flag, readRequest would keep looking for bytes and join would never return.
    m_bStop = true;
    m_thread.join();
}

std::vector<SimulatedCameraModule::Bytes> SimulatedCameraModule::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

bool SimulatedCameraModule::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_requestCame.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

SimulatedCameraModule::Bytes SimulatedCameraModule::versionReply(uint8_t hundreds, uint8_t tens, uint8_t units)
{
    Bytes reply(EXPECTED_VERSION_REPLY, EXPECTED_VERSION_REPLY + VERSION_REPLY_LENGTH);
    reply[VERSION_AT] = hundreds;
    reply[VERSION_AT + 1] = tens;
    reply[VERSION_AT + 2] = units;
    // Changing the version bytes alters the payload, so the checksum is computed again over the
    // first 16 bytes.
    reply[CHECKSUM_AT] = probeFrameChecksum(reply.data(), REPLY_PAYLOAD_LENGTH);
    return reply;
}

SimulatedCameraModule::Bytes SimulatedCameraModule::shortReply()
{
    Bytes reply = versionReply(2, 0, 0);
    reply.pop_back();
    return reply;
}

SimulatedCameraModule::Bytes SimulatedCameraModule::wrongEndReply()
{
    Bytes reply = versionReply(2, 0, 0);
    reply.back() = 0x00;
    return reply;
}

SimulatedCameraModule::Bytes SimulatedCameraModule::readRequest() const
{
    Bytes request;
    while (!m_bStop && request.size() < VERSION_REQUEST_LENGTH) {
        // Only the missing bytes are asked for, so one request never takes bytes of the next.
        const Bytes part = m_peer.receive(VERSION_REQUEST_LENGTH - request.size(), QUIET_LOOK_MS);
        request.insert(request.end(), part.begin(), part.end());
    }
    return request;
}

void SimulatedCameraModule::serve()
{
    while (!m_bStop) {
        const Bytes request = readRequest();
        // A partial request only comes back once stopped, so the thread ends here.
        if (request.size() < VERSION_REQUEST_LENGTH)
            return;
        size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            index = m_requests.size() - 1;
        }
        m_requestCame.notify_all();
        if (m_replies.empty())
            continue;
        // An index past the script takes the last reply: with two replies, the third request
        // (index 2) gets m_replies[1].
        const Bytes& reply = m_replies[std::min(index, m_replies.size() - 1)];
        if (!reply.empty())
            m_peer.send(reply);
    }
}
