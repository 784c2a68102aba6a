#ifndef UPDATE_IMAGE_FILE_H
#define UPDATE_IMAGE_FILE_H

#include <string>

#include "FirmwareVersion.h"
#include "io/File.h"

// A firmware image opened for reading, from which the version and the
// hardware information are taken at offsets given as hexadecimal texts
// (strtol base 16: leading blanks and "0x" accepted, no number is 0).
// Owns the file until close or destruction. No lock: one thread.
// Every operation returns 1 for success and 0 for failure.
class UpdateImageFile
{
public:
    /// Opens the image for binary reading. @returns 1, or 0 (also for a
    /// folder, a FIFO or a device, which is not waited on nor opened).
    int open(const std::string& path);
    /// Reads the 3 version bytes b0 b1 b2 at the position; the version is
    /// (b2, b1, b0), its text "%d%d%d" of them. @returns 1, or 0 on a failed
    /// seek or a short read (out unchanged).
    int readVersion(const std::string& position, FirmwareVersion& out);
    /// The same as the version text.
    int readVersion(const std::string& position, std::string& out);
    /// Appends the length bytes at the position, from the last to the first,
    /// as two lower-case hex digits each. A length of 0 or less reads nothing.
    /// @returns 1; 0 when the bytes do not all lie within the image (nothing
    /// is allocated for them then) or the read fails (out unchanged).
    int readHardwareInfo(const std::string& position, std::string& out, int length);
    /// @returns 1, or 0 when nothing was open.
    int close();

private:
    /// Seeks to the position and reads exactly count bytes. @returns 1, or 0.
    int readAt(const std::string& position, unsigned char* buffer, int count);

    File m_file;
};

#endif
