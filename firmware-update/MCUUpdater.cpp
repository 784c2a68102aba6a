/*
 * Drives one firmware update of the controller. run opens the session, then doUpdate matches the
 * hardware information, reads the version, puts the controller into its boot loader and hands the
 * line to an XMODEM transfer. While requests are exchanged, a worker thread sends stop-upload
 * every WORKER_PERIOD_SEC; it is stopped before uploads are switched on again. Each request is
 * tried up to REQUEST_ATTEMPTS times.
 */
#include "MCUUpdater.h"

#include <cstdio>
#include <cstdlib>

#include "NoteLog.h"
#include "XmodemSender.h"
#include "core/function.h"
#include "io/TimeValue.h"
#include "io/time_util.h"

namespace
{
/// Repeats the attempt until it succeeds, at most MCUUpdater::REQUEST_ATTEMPTS times.
/// @returns 1 at the first success, else 0.
template <class Attempt>
int retry(Attempt attempt)
{
    // Attempts follow each other with no sleep between them.
    for (int i = 0; i < MCUUpdater::REQUEST_ATTEMPTS; ++i)
        if (attempt() == 1)
            return 1;
    return 0;
}

void sleepSeconds(int seconds)
{
    // A negative count sleeps 0, so a negative session time-out adds no wait.
    sleepFor(TimeValue(seconds > 0 ? seconds : 0, 0));
}

/// @returns the hex pair at the place, or "" past the end.
std::string pairAt(const std::string& text, size_t place)
{
    // A place past the end yields no digits, which strtol reads as 0, so text longer than the mask
    // is masked to 00 there.
    return place < text.size() ? text.substr(place, 2) : std::string();
}
} // namespace

// Binds cycleWork on this object as the worker's body; the other two functions are no-ops.
MCUUpdater::MCUUpdater()
    : m_worker(new GThread(function<int>(bind_funcobj0<int, MCUUpdater>(&MCUUpdater::cycleWork, this)),
                           "doCycleWorks", function<int>(&GThread::doNothing), function<int>(&GThread::doNothing)))
{
    m_worker->setTimeout(WORKER_TIMEOUT_SEC);
    m_worker->setHeartbeatEnabled(false);
}

MCUUpdater::~MCUUpdater()
{
    // The session first: the worker's requests then fail without effect.
    m_controler.close();
    // Stops the worker only when it is running, so this is harmless after run has already stopped
    // it.
    stopWorker();
}

void MCUUpdater::setDeviceName(const std::string& name)
{
    m_strDeviceName = name;
    m_controler.setDeviceName(name);
}

void MCUUpdater::setSerialParams(int baudRate, int dataBits, int stopBits, int parity)
{
    m_nBaudRate = baudRate;
    m_nDataBits = dataBits;
    m_nStopBits = stopBits;
    m_nParity = parity;
    m_controler.setSerialParams(baudRate, dataBits, stopBits, parity);
}

void MCUUpdater::setTimeout(int seconds)
{
    m_nTimeoutSec = seconds;
    m_controler.setTimeout(seconds);
}

void MCUUpdater::setFileInfo(const UpdateFileInfo& entry)
{
    m_fileInfo = entry;
    // The image's arm type becomes the session controller's target for every request.
    m_controler.setTarget(entry.getArmType());
}

int MCUUpdater::run()
{
    if (m_controler.open() != 1)
        return 0;
    // Waits the read time-out, in seconds, before the first request; 0 or a negative value waits
    // nothing.
    sleepSeconds(m_nTimeoutSec);
    const int result = doUpdate();
    // The worker goes before the uploads are switched on again: a stop-upload
    // request of its own after the start-upload would leave them off. After a
    // transfer the session is closed, and the start-upload sends nothing.
    stopWorker();
    startUpload();
    m_controler.close();
    // The update's result; the outcome of start-upload is not part of it.
    return result;
}

int MCUUpdater::doUpdate()
{
    printNote("MCUUpdater clean Buffer....\n");
    // Started before the drain, so stop-upload keeps going out while the line is cleared and
    // during every request below.
    m_worker->start();
    cleanBuffer();

    printNote("MCUUpdater get HardwareInfo....\n");
    std::string hardwareInfo;
    // Either a failed read or a masked mismatch refuses the image before its version is read.
    if (getHardwareInfo(hardwareInfo) != 1 || !compareHardwareInfo(hardwareInfo))
        return 0;

    printNote("MCUUpdater get Version....\n");
    FirmwareVersion version;
    if (getVersion(version) != 1)
        return 0;
    printNote("MCUUpdater check need update....\n");
    if (!checkNeedUpdate(version)) {
        printNote("Do not need update....\n");
        return 1;
    }

    printNote("MCUUpdater set MCU to boot....\n");
    if (setMCUToBoot() != 1)
        return 0;
    printNote("MCUUpdater get update signal....\n");
    uint8_t signal = 0;
    // A signal of 0, meaning not ready, ends the update as a failure.
    if (getUpdateSignal(signal) != 1 || signal == 0)
        return 0;

    // The boot loader takes the line: the session goes, then the worker.
    m_controler.close();
    stopWorker();
    printNote("MCUUpdater X modem start....\n");
    return xmodemTransfer(m_fileInfo.getImagePath());
}

int MCUUpdater::cycleWork()
{
    m_controler.stopUpload();
    sleepSeconds(WORKER_PERIOD_SEC);
    return 0;
}

void MCUUpdater::cleanBuffer()
{
    m_controler.stopUpload();
    // Drains whatever the controller sent before stop-upload took effect.
    m_controler.clearInput();
}

int MCUUpdater::getHardwareInfo(std::string& hardwareInfo)
{
    return retry([&] {
        // Stop-upload goes out before each attempt, so an upload begun since the last attempt is
        // stopped again.
        m_controler.stopUpload();
        return m_controler.getHardwareInfo(hardwareInfo);
    });
}

bool MCUUpdater::compareHardwareInfo(const std::string& current)
{
    printNoteFormat("Cur HardwareInfo: %s\n", current.c_str());
    printNoteFormat("Update HardwareInfo: %s\n", m_fileInfo.getHardwareInfo().c_str());
    const std::string& mask = m_fileInfo.getHardwareInfoMask();
    // Both sides are masked the same way; an empty mask compares the texts as they are.
    return applyMask(current, mask) == applyMask(m_fileInfo.getHardwareInfo(), mask);
}

std::string MCUUpdater::applyMask(const std::string& text, const std::string& mask)
{
    if (mask.empty())
        return text;
    std::string masked;
    // Steps by two hex digits: text 1a2b with mask f00f gives 10 and then 0b, so 100b.
    for (size_t i = 0; i < text.size(); i += 2) {
        const long value = strtol(pairAt(text, i).c_str(), nullptr, 16);
        const long maskValue = strtol(pairAt(mask, i).c_str(), nullptr, 16);
        char digits[3] = {};
        snprintf(digits, sizeof digits, "%02lx", (value & maskValue) & 0xFF);
        masked += digits;
    }
    return masked;
}

int MCUUpdater::getVersion(FirmwareVersion& version)
{
    return retry([&] { return m_controler.getVersion(version); });
}

bool MCUUpdater::checkNeedUpdate(const FirmwareVersion& current)
{
    printNoteFormat("Cur FileVer: %s   Update FileVer: %s  ForceUpdate=%d HigherVer=%d\n", current.text().c_str(),
                    m_fileInfo.getVersion().c_str(), m_fileInfo.getForceUpdate() ? 1 : 0,
                    m_fileInfo.getHigherVersion() ? 1 : 0);
    return needsUpdate(current, m_fileInfo);
}

bool MCUUpdater::needsUpdate(const FirmwareVersion& current, const UpdateFileInfo& image)
{
    if (image.getForceUpdate())
        return true;
    // With higher-version set, an equal or older image is skipped.
    if (image.getHigherVersion())
        return image.getFirmwareVersion() > current;
    // A lower image version is installed too.
    return image.getFirmwareVersion() != current;
}

int MCUUpdater::setMCUToBoot()
{
    // A pass returns 1 as soon as the state it reads is BOOT_STATE; otherwise it sends set-to-boot
    // between two 1 s sleeps, and the next pass reads the state again.
    for (int pass = 0; pass < BOOT_PASSES; ++pass) {
        int state = 0;
        // A state that cannot be read after all attempts ends the switch at once.
        if (getMCUState(state) != 1) {
            puts("can not getMCUState!");
            return 0;
        }
        if (state == BOOT_STATE)
            return 1;
        puts("Not boot state. retry. (wait 1s) ");
        sleepSeconds(1);
        if (setToBoot() != 1)
            return 0;
        sleepSeconds(1);
    }
    return 0;
}

int MCUUpdater::getMCUState(int& state)
{
    return retry([&] { return m_controler.getState(state); });
}

int MCUUpdater::setToBoot()
{
    return retry([&] { return m_controler.setToBoot(); });
}

int MCUUpdater::getUpdateSignal(uint8_t& signal)
{
    return retry([&] { return m_controler.getUpdateSignal(signal); });
}

int MCUUpdater::startUpload()
{
    return retry([&] { return m_controler.startUpload(); });
}

int MCUUpdater::stopUpload()
{
    return retry([&] { return m_controler.stopUpload(); });
}

int MCUUpdater::xmodemTransfer(const std::string& imagePath)
{
    XmodemSender sender;
    sender.setTimeout(TRANSFER_TIMEOUT_SEC);
    // A fresh port on the same device, opened after the session has given it up.
    if (sender.open(m_strDeviceName) != 1) {
        printNote("Open File Fail  \n");
        return 0;
    }
    // Settings are applied in order and stop at the first failure, which closes the port before
    // returning.
    if (sender.setBaudRate(m_nBaudRate) != 1 || sender.setDataBits(m_nDataBits) != 1 ||
        sender.setStopBits(m_nStopBits) != 1 || sender.setParity(m_nParity) != 1) {
        sender.close();
        return 0;
    }
    const int result = sender.sendFile(imagePath);
    sender.close();
    return result == XmodemSender::SEND_OK ? 1 : 0;
}

void MCUUpdater::stopWorker()
{
    // Checks isRunning first, so this can be called again from the destructor.
    if (m_worker->isRunning())
        m_worker->stop();
}
