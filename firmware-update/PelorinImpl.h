#ifndef PELORIN_IMPL_H
#define PELORIN_IMPL_H

#include <string>
#include <vector>

#include "UpdateFileInfo.h"
#include "UpdateLoader.h"
#include "UpdateParam.h"

class MCUController;

// The work behind Pelorin: the configuration path, the image directory, the
// command-line time-out, and what init read from them (the serial parameters,
// the prepared image list and the items that could not be prepared).
// Single-threaded; results 1 for success, 0 for failure.
class PelorinImpl
{
public:
    static constexpr int TRIES_PER_IMAGE = 6;
    static constexpr int RETRY_PAUSE_SEC = 5;

    void setConfigFile(const std::string& path) { m_strConfigFile = path; }
    void setUpdateFilePath(const std::string& path) { m_strUpdateFilePath = path; }
    void setTimeout(int seconds) { m_nTimeout = seconds; }

    /// Loads the configuration and prepares the image list.
    /// @returns 1, or 0 when the configuration cannot be read whole.
    int init();
    /// Runs the image list, each image tried up to TRIES_PER_IMAGE times.
    /// @returns 1 when every kind of controller of the list was served (an
    /// image that could not be prepared counts as a failure of its kind, and
    /// why is said on standard error), else 0.
    int update();
    /// @returns 1 when the reset request was written, else 0.
    int reset();
    /// @returns 1 when the reboot request was written, else 0.
    int reboot();

private:
    /// Tries one image until it succeeds or its tries run out. @returns 1 or 0.
    int updateImage(const UpdateFileInfo& entry);
    /// Opens a controller and writes one request. @returns 1 when written, else 0.
    int sendOnce(int (*send)(MCUController&));

    std::string m_strConfigFile;
    std::string m_strUpdateFilePath;
    int m_nTimeout = 0;
    UpdateParam m_param;
    std::vector<UpdateFileInfo> m_files;
    std::vector<SkippedImage> m_skipped;
};

#endif
