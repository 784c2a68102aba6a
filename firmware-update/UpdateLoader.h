#ifndef UPDATE_LOADER_H
#define UPDATE_LOADER_H

#include <string>
#include <vector>

#include "UpdateConfig.h"
#include "UpdateFileInfo.h"
#include "UpdateParam.h"

// An item of the list that could not be prepared, and why.
struct SkippedImage
{
    int m_nArmType = 0;
    std::string m_strArmName;
    std::string m_strImagePath;
    std::string m_strReason;
};

// Reads the update configuration and prepares its image list: each item's
// image path is the image directory followed directly by its file name (no
// separator is put in), and its version and hardware information are read
// from the image.
//
// An item that cannot be prepared (a hardwareInfoMask that is not all
// hexadecimal digits, an image that cannot be opened or is too short for its
// version or hardware information) is kept among the skipped items with the
// reason: the update says it on standard error (it is no note) and counts
// it as a failure of its armType, so that a list whose images are all
// unreadable never reads as updated.
// Prints nothing. Owns copies of everything; no lock: one thread.
class UpdateLoader
{
public:
    explicit UpdateLoader(const std::string& imageDir) : m_strImageDir(imageDir) {}

    /// Reads the configuration and prepares the list.
    /// @returns 1 when the configuration was read whole (whatever was
    /// skipped), 0 when not.
    int load(const std::string& configPath);

    const UpdateParam& getParam() const { return m_param; }
    const std::vector<UpdateFileInfo>& getFiles() const { return m_files; }
    /// The items that could not be prepared, in file order.
    const std::vector<SkippedImage>& getSkipped() const { return m_skipped; }

private:
    /// Prepares one item. @returns nullptr and the entry, or the reason it is skipped.
    const char* prepare(const UpdateFileItem& item, UpdateFileInfo& entry) const;

    std::string m_strImageDir;
    UpdateParam m_param;
    std::vector<UpdateFileInfo> m_files;
    std::vector<SkippedImage> m_skipped;
};

#endif
