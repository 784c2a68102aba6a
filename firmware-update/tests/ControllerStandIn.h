#ifndef CONTROLLER_STAND_IN_H
#define CONTROLLER_STAND_IN_H

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "SerialPeer.h"

// The micro-controller as the tests stand in for it, on the peer's end of a
// serial line: a thread that reads each request frame and answers the ones
// it has an answer for. Requests are told apart by their first two payload
// bytes; a frame is taken by its length (10 bytes for the 01 10 commands,
// 7 for the others), since a target byte may be 0xFF. Owns its thread, which
// it stops and joins when destroyed; the request list is guarded by a mutex.
class ControllerStandIn
{
public:
    using Bytes = std::vector<uint8_t>;
    using Kind = std::pair<uint8_t, uint8_t>;

    ControllerStandIn(const SerialPeer& peer, std::map<Kind, Bytes> answers)
        : m_peer(peer), m_answers(std::move(answers)), m_thread([this] { serve(); })
    {
    }

    ~ControllerStandIn()
    {
        m_bStop = true;
        m_thread.join();
    }

    ControllerStandIn(const ControllerStandIn&) = delete;
    ControllerStandIn& operator=(const ControllerStandIn&) = delete;

    /// The request frames received so far.
    std::vector<Bytes> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_bStop) {
            const Bytes start = m_peer.receive(1, 50);
            if (start.empty() || start[0] != 0xFE)
                continue;
            Bytes frame = start;
            const Bytes kind = m_peer.receive(1, 500);
            frame.insert(frame.end(), kind.begin(), kind.end());
            const size_t rest = !kind.empty() && kind[0] == 0x01 ? 8 : 5;
            const Bytes tail = m_peer.receive(rest, 500);
            frame.insert(frame.end(), tail.begin(), tail.end());
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(frame);
            }
            if (frame.size() < 3)
                continue;
            const auto answer = m_answers.find({frame[1], frame[2]});
            if (answer != m_answers.end())
                m_peer.send(answer->second);
        }
    }

    const SerialPeer& m_peer;
    const std::map<Kind, Bytes> m_answers;
    mutable std::mutex m_mutex;
    std::vector<Bytes> m_requests;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// A line that never falls silent: sends the frame every period until destroyed.
class ChattyLine
{
public:
    ChattyLine(const SerialPeer& peer, std::vector<uint8_t> frame, std::chrono::milliseconds period)
        : m_thread([this, &peer, frame = std::move(frame), period] {
              while (!m_bStop) {
                  peer.send(frame);
                  std::this_thread::sleep_for(period);
              }
          })
    {
    }

    ~ChattyLine()
    {
        m_bStop = true;
        m_thread.join();
    }

    ChattyLine(const ChattyLine&) = delete;
    ChattyLine& operator=(const ChattyLine&) = delete;

private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

#endif
