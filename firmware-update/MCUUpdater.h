#ifndef MCU_UPDATER_H
#define MCU_UPDATER_H

#include <cstdint>
#include <string>

#include "FirmwareVersion.h"
#include "MCUSessionControler.h"
#include "UpdateFileInfo.h"
#include "core/SafePointer.h"
#include "thread/GThread.h"

// One try to update the controller from one image: opens a session, keeps
// the controller's uploads off with a worker thread ("doCycleWorks", a
// stop-upload request every 2 s), checks the hardware information and the
// version against the image, switches the controller to its boot loader,
// waits for its update signal and sends the image with XMODEM-1K; every
// step is noted.
//
// Owns the session and the worker. Two threads use the session during a try
// (the caller's steps and the worker's requests), each frame and each read
// under the session's mutex; the rest belongs to the caller's thread. The
// worker is stopped before the uploads are switched on again, so its
// stop-upload requests cannot follow the start-upload.
// Results: 1 for success, 0 for failure.
class MCUUpdater
{
public:
    static constexpr int WORKER_TIMEOUT_SEC = 300;
    static constexpr int WORKER_PERIOD_SEC = 2;
    static constexpr int REQUEST_ATTEMPTS = 10;
    static constexpr int BOOT_PASSES = 5;
    static constexpr int BOOT_STATE = 1;
    static constexpr int TRANSFER_TIMEOUT_SEC = 15;

    MCUUpdater();
    /// Closes the session and stops the worker when it still runs.
    ~MCUUpdater();
    MCUUpdater(const MCUUpdater&) = delete;
    MCUUpdater& operator=(const MCUUpdater&) = delete;

    void setDeviceName(const std::string& name);
    void setSerialParams(int baudRate, int dataBits, int stopBits, int parity);
    /// The session's read time-out and the wait before the try, in seconds.
    void setTimeout(int seconds);
    /// The image of this try; its armType becomes the requests' target.
    void setFileInfo(const UpdateFileInfo& entry);

    /// @returns 1 when the controller was updated or needed no update, else 0.
    int run();

    /// @returns the text with each pair of hex digits ANDed with the mask's
    /// pair at the same place ("%02x"); an empty mask leaves the text as it
    /// is, and places past the mask's end count as mask 00.
    static std::string applyMask(const std::string& text, const std::string& mask);
    /// @returns whether the image's version is to be installed over the
    /// controller's: always when forced; with higherVersion only a higher
    /// one; else any other one. Versions compare as triples.
    static bool needsUpdate(const FirmwareVersion& current, const UpdateFileInfo& image);

    /// The worker's cycle: one stop-upload request, then a pause. @returns 0.
    int cycleWork();

private:
    int doUpdate();
    void cleanBuffer();
    int getHardwareInfo(std::string& hardwareInfo);
    bool compareHardwareInfo(const std::string& current);
    int getVersion(FirmwareVersion& version);
    bool checkNeedUpdate(const FirmwareVersion& current);
    int setMCUToBoot();
    int getMCUState(int& state);
    int setToBoot();
    int getUpdateSignal(uint8_t& signal);
    int startUpload();
    int stopUpload();
    int xmodemTransfer(const std::string& imagePath);
    void stopWorker();

    std::string m_strDeviceName;
    int m_nBaudRate = 0;
    int m_nDataBits = 0;
    int m_nStopBits = 0;
    int m_nParity = 0;
    int m_nTimeoutSec = 3;
    UpdateFileInfo m_fileInfo;
    MCUSessionControler m_controler;
    SafePointer<GThread> m_worker;
};

#endif
