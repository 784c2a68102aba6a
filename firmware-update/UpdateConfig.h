#ifndef UPDATE_CONFIG_H
#define UPDATE_CONFIG_H

#include <string>
#include <vector>

#include "UpdateFileItem.h"
#include "UpdateParam.h"

// The update configuration as read: the serial parameters and the image
// items in file order. A plain value.
struct UpdateConfig
{
    UpdateParam m_param;
    std::vector<UpdateFileItem> m_items;
};

/// Reads the update configuration (root "Configure" with the nodes
/// "UpdateParam" and "UpdateFileList") in read-only mode.
/// @returns 1 when the whole file was read; 0 for an unreadable file, a
/// missing node, property or item (out is then unchanged). Prints nothing.
int readUpdateConfig(const std::string& path, UpdateConfig& out);

#endif
