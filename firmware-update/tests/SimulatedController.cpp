/*
 * Simulates the controller on the peer's end of the line. A ControllerStandIn serves the line. It
 * calls answer for each request and startBootLoader when a reply hands over. answer picks reply
 * bytes by request kind from the fixed Behaviour, may put noise bytes or an unrelated frame before
 * them, and keeps the booted state that a set-to-boot request sets. Once the boot loader starts, a
 * LineRelay on the master feeds an "rx" process that writes received.bin into the folder.
 * receivedImage stops serving, waits for that process and reads the file.
 */
#include "SimulatedController.h"

#include "XmodemImage.h"

namespace
{
// After its last input drop the tool takes this long, at most, to be ready
// for the boot loader's first byte.
constexpr std::chrono::milliseconds LINE_SETTLE{300};
// Put before each answer when garbageFirst is set.
const std::vector<uint8_t> GARBAGE{0x00, 0x13, 0x5A, 0xA5};
// The answer to a stop-upload request: no answer that the tool waits for decodes it.
const std::vector<uint8_t> STOP_UPLOAD_PAYLOAD{0x05, 0x08, 0x01, 0x00};
} // namespace

std::vector<uint8_t> defaultHardwareInfo()
{
    return {0x12, 0x34, 0x56};
}

std::vector<uint8_t> defaultVersion()
{
    return {1, 2, 3};
}

SimulatedController::SimulatedController(const SerialPeer& peer, Behaviour behaviour,
                                         const std::string& bootLoaderFolder)
    : m_peer(peer), m_behaviour(std::move(behaviour)), m_strFolder(bootLoaderFolder),
      m_standIn(std::make_unique<ControllerStandIn>(
          peer, [this](const Bytes& request) { return answer(request); }, [this] { startBootLoader(); }))
{
}

SimulatedController::~SimulatedController()
{
    // Stopped first so that no callback runs while the relay, receiver or m_bBooted are being
    // destroyed.
    m_standIn->stop();
}

// The checksum is the payload sum modulo 256. For example, payload 05 02 01 01 gives FE 05 02 01
// 01 09 FF.
SimulatedController::Bytes SimulatedController::frame(const Bytes& payload)
{
    Bytes bytes{0xFE};
    uint8_t sum = 0;
    for (uint8_t byte : payload) {
        bytes.push_back(byte);
        sum = static_cast<uint8_t>(sum + byte);
    }
    bytes.push_back(sum);
    bytes.push_back(0xFF);
    return bytes;
}

std::vector<ControllerStandIn::Kind> SimulatedController::requestKinds() const
{
    std::vector<ControllerStandIn::Kind> kinds;
    for (const ControllerStandIn::Request& request : requests())
        if (request.frame.size() >= 3)
            kinds.emplace_back(request.frame[1], request.frame[2]);
    return kinds;
}

ControllerStandIn::Reply SimulatedController::answer(const Bytes& request)
{
    const ControllerStandIn::Kind kind{request[1], request[2]};
    // Runs before the silence check, so a set-to-boot that is never answered still changes the
    // state.
    if (kind == SET_TO_BOOT)
        m_bBooted = m_behaviour.bootsOnRequest;
    ControllerStandIn::Reply reply;
    if (m_behaviour.silentKinds.count(kind) != 0)
        return reply;
    const Bytes answer = answerBytes(kind);
    // Kinds with no answer bytes, such as set-to-boot, get an empty reply.
    if (answer.empty())
        return reply;
    if (m_behaviour.garbageFirst)
        reply.bytes = GARBAGE;
    if (m_behaviour.wrongFrameFirst) {
        const Bytes wrong = frame(STOP_UPLOAD_PAYLOAD);
        reply.bytes.insert(reply.bytes.end(), wrong.begin(), wrong.end());
    }
    reply.bytes.insert(reply.bytes.end(), answer.begin(), answer.end());
    reply.delay = m_behaviour.answerDelay;
    // Only an update answered as ready (byte 0) hands the line to the boot loader.
    reply.handsOver = kind == UPDATE && m_behaviour.updateByte == 0;
    return reply;
}

SimulatedController::Bytes SimulatedController::answerBytes(const ControllerStandIn::Kind& kind)
{
    if (kind == HARDWARE_INFO) {
        // The length byte follows the data. The default three bytes give 06 0C 03 12 34 56 before
        // framing.
        Bytes payload{0x06, 0x0C, static_cast<uint8_t>(m_behaviour.hardwareInfo.size())};
        payload.insert(payload.end(), m_behaviour.hardwareInfo.begin(), m_behaviour.hardwareInfo.end());
        return frame(payload);
    }
    if (kind == VERSION) {
        // The length byte is always 3, whatever the size of version.
        Bytes payload{0x06, 0x02, 0x03};
        payload.insert(payload.end(), m_behaviour.version.begin(), m_behaviour.version.end());
        return frame(payload);
    }
    if (kind == STATE)
        return frame({0x05, 0x02, 0x01, static_cast<uint8_t>(m_bBooted ? 1 : 0)});
    if (kind == UPDATE)
        return frame({0x05, 0x06, 0x01, m_behaviour.updateByte});
    if (kind == STOP_UPLOAD && m_behaviour.answersWorker)
        return frame(STOP_UPLOAD_PAYLOAD);
    return Bytes();
}

void SimulatedController::startBootLoader()
{
    // The relay sits on the peer's master. The receiver runs in the folder, with its output logged
    // to rx.log there.
    m_pRelay = std::make_unique<LineRelay>(m_peer.master(), LINE_SETTLE);
    m_pReceiver = std::make_unique<ReceiverProcess>("rx", std::vector<std::string>{"-c", "-q", "received.bin"},
                                                    m_pRelay->receiverEnd(), m_strFolder, m_strFolder + "/rx.log");
}

bool SimulatedController::receivedImage(std::vector<unsigned char>& image, int timeoutMs)
{
    m_standIn->stop();
    // False when no boot loader was started or its process has already ended.
    if (!m_pReceiver || !m_pReceiver->isRunning())
        return false;
    // Any non-zero result from wait counts as a failed receive.
    if (m_pReceiver->wait(timeoutMs) != 0)
        return false;
    image = readXmodemImage(m_strFolder + "/received.bin");
    return true;
}
