#ifndef SIMULATED_CONTROLLER_H
#define SIMULATED_CONTROLLER_H

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ControllerStandIn.h"
#include "LineRelay.h"
#include "ReceiverProcess.h"
#include "SerialPeer.h"

/// The hardware information bytes a simulated controller reports by default.
std::vector<uint8_t> defaultHardwareInfo();
/// The version bytes a simulated controller reports by default.
std::vector<uint8_t> defaultVersion();

// The micro-controller that the update tool talks to, simulated on the
// peer's end of a pseudo-terminal: it answers the hardware information (in
// its own byte order), version, state and update requests, and once it has
// answered an update request as ready (byte 0) it becomes its boot loader:
// lrzsz's "rx -c" behind a LineRelay receives the image into a file of the
// given folder. Its state is 0 until a set-to-boot request, then 1 (when
// it boots at all).
//
// Owns the stand-in thread that serves the line, and the boot loader's relay
// and receiver process once started. The behaviour is fixed at construction.
class SimulatedController
{
public:
    using Bytes = std::vector<uint8_t>;

    struct Behaviour
    {
        Bytes hardwareInfo = defaultHardwareInfo(); // 12 34 56
        Bytes version = defaultVersion();           // 1.2.3
        bool bootsOnRequest = true;   // state 1 after a set-to-boot request
        uint8_t updateByte = 0;       // 0: ready, which starts the boot loader
        std::chrono::milliseconds answerDelay{0};
        std::set<ControllerStandIn::Kind> silentKinds; // requests never answered
        bool garbageFirst = false;    // bytes without a frame start before each answer
        bool wrongFrameFirst = false; // a frame no expected answer decodes, before each answer
        bool answersWorker = false;   // answers the worker's stop-upload requests
    };

    // Request kinds (the first two payload bytes).
    static constexpr ControllerStandIn::Kind HARDWARE_INFO{0x06, 0x0B};
    static constexpr ControllerStandIn::Kind VERSION{0x06, 0x01};
    static constexpr ControllerStandIn::Kind STATE{0x05, 0x01};
    static constexpr ControllerStandIn::Kind UPDATE{0x05, 0x05};
    static constexpr ControllerStandIn::Kind SET_TO_BOOT{0x05, 0x03};
    static constexpr ControllerStandIn::Kind STOP_UPLOAD{0x05, 0x07};
    static constexpr ControllerStandIn::Kind START_UPLOAD{0x05, 0x09};

    SimulatedController(const SerialPeer& peer, Behaviour behaviour, const std::string& bootLoaderFolder);
    ~SimulatedController();
    SimulatedController(const SimulatedController&) = delete;
    SimulatedController& operator=(const SimulatedController&) = delete;

    /// The requests received, with their times.
    std::vector<ControllerStandIn::Request> requests() const { return m_standIn->requestLog(); }
    /// The kinds of the requests received, in order.
    std::vector<ControllerStandIn::Kind> requestKinds() const;
    /// Waits until the controller has read and answered what the tool wrote
    /// before the call (or has handed the line to its boot loader).
    /// @returns false when it did not within 10 s.
    bool waitUntilRead() const { return m_standIn->waitUntilRead(); }
    /// Stops serving; waits for the boot loader's receiver to end.
    /// @returns whether a boot loader ran and received a file, with its content.
    bool receivedImage(std::vector<unsigned char>& image, int timeoutMs = 60000);

    /// A frame: 0xFE, the payload, its checksum and 0xFF.
    static Bytes frame(const Bytes& payload);

private:
    ControllerStandIn::Reply answer(const Bytes& request);
    Bytes answerBytes(const ControllerStandIn::Kind& kind);
    void startBootLoader();

    const SerialPeer& m_peer;
    const Behaviour m_behaviour;
    const std::string m_strFolder;
    bool m_bBooted = false; // the stand-in thread's
    std::unique_ptr<LineRelay> m_pRelay;
    std::unique_ptr<ReceiverProcess> m_pReceiver;
    std::unique_ptr<ControllerStandIn> m_standIn; // last: its thread goes first
};

#endif
