/*
 * Turns the loaded configuration into runs: init copies the parameters, image list and skipped
 * items out of an UpdateLoader; update tallies each kind's outcome in UpdateResults; updateImage
 * builds a fresh MCUUpdater for each try; reset and reboot share sendOnce, which opens one
 * controller, writes one request and closes it. init has to succeed first, since every other call
 * reads what it stored.
 */
#include "PelorinImpl.h"

#include <cstdio>

#include "MCUController.h"
#include "MCUUpdater.h"
#include "NoteLog.h"
#include "UpdateResults.h"
#include "io/TimeValue.h"
#include "io/time_util.h"

int PelorinImpl::init()
{
    UpdateLoader loader(m_strUpdateFilePath);
    // On a failed load the parameters and lists stored earlier stay as they were.
    if (loader.load(m_strConfigFile) != 1)
        return 0;
    m_param = loader.getParam();
    m_files = loader.getFiles();
    m_skipped = loader.getSkipped();
    return 1;
}

int PelorinImpl::update()
{
    UpdateResults results;
    // Why an image was skipped is ours to add: it goes to standard error, and
    // not into the note log, which holds the tool's own notes as printed.
    for (const SkippedImage& skipped : m_skipped) {
        fprintf(stderr, "The File %s (%s) is skipped: %s\n", skipped.m_strArmName.c_str(),
                skipped.m_strImagePath.c_str(), skipped.m_strReason.c_str());
        results.markFailure(skipped.m_nArmType);
    }
    for (const UpdateFileInfo& entry : m_files) {
        if (updateImage(entry) == 1) {
            results.markSuccess(entry.getArmType());
        } else {
            results.markFailure(entry.getArmType());
            printNoteFormat("\nThe File %s Update Fail,Update Next\n\n", entry.getArmName().c_str());
        }
    }
    return results.allServed();
}

int PelorinImpl::updateImage(const UpdateFileInfo& entry)
{
    // A new updater on each try, so no session or worker of a failed try carries over; with
    // TRIES_PER_IMAGE 6 and RETRY_PAUSE_SEC 5, an image that fails every time costs six runs and
    // five pauses of 5 s.
    for (int tries = 1;; ++tries) {
        MCUUpdater updater;
        updater.setFileInfo(entry);
        updater.setDeviceName(m_param.getDeviceName());
        updater.setSerialParams(m_param.getBaudRate(), m_param.getDataBits(), m_param.getStopBits(),
                                m_param.getParity());
        updater.setTimeout(m_nTimeout);
        printNote("================== PelorinImpl =================\n");
        printNoteFormat("The Update ARMName :%s ,File Name :%s\n", entry.getArmName().c_str(),
                        entry.getImagePath().c_str());
        if (updater.run() == 1)
            return 1;
        // No pause follows the last failed try.
        if (tries == TRIES_PER_IMAGE)
            return 0;
        sleepFor(TimeValue(RETRY_PAUSE_SEC, 0));
    }
}

int PelorinImpl::reset()
{
    // The lambdas capture nothing, so they convert to the plain function pointer sendOnce takes.
    return sendOnce([](MCUController& controller) { return controller.reset(); });
}

int PelorinImpl::reboot()
{
    return sendOnce([](MCUController& controller) { return controller.reboot(); });
}

int PelorinImpl::sendOnce(int (*send)(MCUController&))
{
    MCUController controller;
    controller.setDeviceName(m_param.getDeviceName());
    controller.setSerialParams(m_param.getBaudRate(), m_param.getDataBits(), m_param.getStopBits(),
                               m_param.getParity());
    controller.setTimeout(m_nTimeout);
    // A controller that fails to open is neither closed nor sent the request.
    if (controller.open() != 1)
        return 0;
    const int result = send(controller);
    controller.close();
    return result;
}
