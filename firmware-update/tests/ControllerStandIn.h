#ifndef CONTROLLER_STAND_IN_H
#define CONTROLLER_STAND_IN_H

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "SerialPeer.h"

// The micro-controller as the tests stand in for it, on the peer's end of a
// serial line: a thread that reads each request frame and answers it as its
// answerer says (a fixed table of answers by request kind, or a function).
// Requests are told apart by their first two payload bytes; a frame is taken
// by its length (10 bytes for the 01 10 commands, 7 for the others), since a
// target byte may be 0xFF. An answer may come late, and one may hand the
// line over: the thread then stops reading it and calls the hand-over
// function (a boot loader taking the line, say).
//
// Owns its thread, which stop (or the destructor) ends and joins; the request
// log and the count of looks that found the line empty are guarded by a
// mutex. The answerer and the hand-over function run in the thread.
class ControllerStandIn
{
public:
    using Bytes = std::vector<uint8_t>;
    using Kind = std::pair<uint8_t, uint8_t>;
    using Clock = std::chrono::steady_clock;

    // What the stand-in does with one request.
    struct Reply
    {
        Bytes bytes;                         // nothing: no answer
        std::chrono::milliseconds delay{0};  // how late the answer comes
        bool handsOver = false;              // the last answer on this line
    };
    using Answerer = std::function<Reply(const Bytes& request)>;

    // A request as it came, with the time it was complete.
    struct Request
    {
        Bytes frame;
        Clock::time_point time;
    };

    ControllerStandIn(const SerialPeer& peer, std::map<Kind, Bytes> answers)
        : ControllerStandIn(peer, [answers = std::move(answers)](const Bytes& request) {
              const auto answer = request.size() < 3 ? answers.end() : answers.find({request[1], request[2]});
              return Reply{answer != answers.end() ? answer->second : Bytes()};
          })
    {
    }

    ControllerStandIn(const SerialPeer& peer, Answerer answerer, std::function<void()> handOver = {})
        : m_peer(peer), m_answerer(std::move(answerer)), m_handOver(std::move(handOver)), m_thread([this] {
              serve();
              noteLook(true);
          })
    {
    }

    ~ControllerStandIn() { stop(); }

    ControllerStandIn(const ControllerStandIn&) = delete;
    ControllerStandIn& operator=(const ControllerStandIn&) = delete;

    /// Ends the thread (at once when the line was handed over) and joins it.
    void stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    /// The request frames received so far.
    std::vector<Bytes> requests() const
    {
        std::vector<Bytes> frames;
        for (const Request& request : requestLog())
            frames.push_back(request.frame);
        return frames;
    }

    /// The requests received so far, with their times.
    std::vector<Request> requestLog() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    /// Waits until the thread has found the line empty in a look begun after
    /// this call, or has ended: what was written to the line before the call
    /// has then been read and answered. @returns false after timeout.
    bool waitUntilRead(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The look under way may have begun before the call; the next one has not.
        const unsigned target = m_nEmptyLooks + 2;
        return m_looked.wait_for(lock, timeout, [&] { return m_bEnded || m_nEmptyLooks >= target; });
    }

private:
    void serve()
    {
        while (!m_bStop) {
            const Bytes start = m_peer.receive(1, 50);
            if (start.empty())
                noteLook(false);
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
                m_requests.push_back({frame, Clock::now()});
            }
            if (frame.size() < 3)
                continue;
            const Reply reply = m_answerer(frame);
            std::this_thread::sleep_for(reply.delay);
            if (!reply.bytes.empty())
                m_peer.send(reply.bytes);
            if (reply.handsOver) {
                if (m_handOver)
                    m_handOver();
                return;
            }
        }
    }

    /// Counts a look that found the line empty, or notes the thread's end.
    void noteLook(bool ended)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_nEmptyLooks;
            m_bEnded = m_bEnded || ended;
        }
        m_looked.notify_all();
    }

    const SerialPeer& m_peer;
    const Answerer m_answerer;
    const std::function<void()> m_handOver;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_looked;
    std::vector<Request> m_requests;
    unsigned m_nEmptyLooks = 0;
    bool m_bEnded = false;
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
