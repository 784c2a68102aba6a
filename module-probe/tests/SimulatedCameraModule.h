#ifndef SIMULATED_CAMERA_MODULE_H
#define SIMULATED_CAMERA_MODULE_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "SerialPeer.h"

// The camera module that Corvane asks for its version, simulated on the
// peer's end of a serial line: a thread reads each 11-byte request and
// answers it with the next reply of its script; once the script is used up,
// the last reply answers every later request. An empty reply is silence.
//
// Owns its thread, which the destructor ends and joins; the request log is
// guarded by a mutex. The script is fixed at construction.
class SimulatedCameraModule
{
public:
    using Bytes = std::vector<uint8_t>;

    SimulatedCameraModule(const SerialPeer& peer, std::vector<Bytes> replies);
    ~SimulatedCameraModule();
    SimulatedCameraModule(const SimulatedCameraModule&) = delete;
    SimulatedCameraModule& operator=(const SimulatedCameraModule&) = delete;

    /// The requests received so far, 11 bytes each.
    std::vector<Bytes> requests() const;
    /// Waits until count requests have come. @returns false after timeout.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;

    /// The expected 22-byte reply with the three version bytes, its checksum made to match.
    static Bytes versionReply(uint8_t hundreds, uint8_t tens, uint8_t units);
    /// A reply one byte short.
    static Bytes shortReply();
    /// A whole reply whose last byte is not FF.
    static Bytes wrongEndReply();

private:
    void serve();
    /// @returns one whole request, or fewer bytes once stopped.
    Bytes readRequest() const;

    const SerialPeer& m_peer;
    const std::vector<Bytes> m_replies;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestCame;
    std::vector<Bytes> m_requests;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread; // last: it starts once the rest is made
};

#endif
