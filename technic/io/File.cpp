#include "io/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "io/io_util.h"
#include "text/string_util.h"

namespace
{
// Longest multibyte path of the wide-name open, without its NUL.
constexpr size_t WIDE_PATH_BYTES = 1024;

// The fopen mode of the open flags, or null for a combination that is not
// exactly one of read, write and read-write with create and truncate.
const char* modeOf(int flags)
{
    constexpr int KNOWN = File::READ | File::WRITE | File::READ_WRITE | File::CREATE | File::TRUNCATE;
    if ((flags & ~KNOWN) != 0)
        return nullptr;
    const bool create = (flags & File::CREATE) != 0;
    const bool truncate = (flags & File::TRUNCATE) != 0;
    switch (flags & (File::READ | File::WRITE | File::READ_WRITE)) {
    case File::READ:
        return "rb";
    case File::WRITE:
        return truncate ? "wb" : "ab";
    case File::READ_WRITE:
        if (!create)
            return "r+b";
        return truncate ? "w+b" : "a+b";
    default:
        return nullptr;
    }
}

// The mode of an open, or null when the flags are invalid or ask for more
// than reading a regular file can give.
const char* modeOf(int flags, File::Accept accept)
{
    const char* mode = modeOf(flags);
    if (mode == nullptr || (accept == File::Accept::REGULAR_ONLY && strcmp(mode, "rb") != 0))
        return nullptr;
    return mode;
}

// fopen(path, "rb") for a regular file only (openRegularForReading).
FILE* openRegularStream(const char* path)
{
    const int descriptor = openRegularForReading(path);
    if (descriptor < 0)
        return nullptr;
    FILE* stream = fdopen(descriptor, "rb");
    if (stream == nullptr)
        ::close(descriptor);
    return stream;
}

File::Text copyToMalloc(const std::string& line)
{
    char* text = static_cast<char*>(malloc(line.size() + 1));
    if (text == nullptr)
        throw std::bad_alloc(); // running out of memory ends the program
    memcpy(text, line.c_str(), line.size() + 1);
    return File::Text(text);
}
} // namespace

File::~File() = default;

int File::exists(const char* path)
{
    if (path == nullptr)
        return 0;
    // Opened for reading as fopen(path, "r") would, but without waiting: a
    // FIFO would wait there for a writer (it opens at once here, and counts),
    // and a terminal is not made the controlling one.
    const int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    ::close(descriptor);
    return 1;
}

int File::getMode(int flags, char* modeOut)
{
    const char* mode = modeOf(flags);
    if (mode == nullptr || modeOut == nullptr)
        return 0;
    memcpy(modeOut, mode, strlen(mode) + 1);
    return 1;
}

int File::open(const char* path, int flags, Accept accept)
{
    const char* mode = modeOf(flags, accept);
    if (path == nullptr || mode == nullptr)
        return 0;
    m_pFile.reset(accept == Accept::REGULAR_ONLY ? openRegularStream(path) : fopen(path, mode));
    return m_pFile ? 1 : 0;
}

int File::widePathName(const wchar_t* widePath, std::string& out)
{
    if (widePath == nullptr)
        return 0;
    char path[WIDE_PATH_BYTES] = {};
    const size_t length = wcstombs(path, widePath, sizeof path);
    // A character without a multibyte form, or a path that leaves no room for
    // its NUL: what was converted is only part of the name, never used.
    if (length == static_cast<size_t>(-1) || length >= sizeof path)
        return 0;
    out.assign(path, length);
    return 1;
}

int File::utf8PathName(const char* path, std::string& out)
{
    if (path == nullptr)
        return 0;
    std::wstring widePath;
    if (utf8ToWstring(path, widePath) < 0)
        return 0;
    return widePathName(widePath.c_str(), out);
}

int File::openWide(const wchar_t* widePath, int flags, Accept accept)
{
    // Invalid flags fail before the path is looked at, as in open.
    std::string path;
    if (modeOf(flags, accept) == nullptr || widePathName(widePath, path) == 0)
        return 0;
    return open(path.c_str(), flags, accept);
}

int File::openUtf8(const char* path, int flags, Accept accept)
{
    std::string name;
    if (modeOf(flags, accept) == nullptr || utf8PathName(path, name) == 0)
        return 0;
    return open(name.c_str(), flags, accept);
}

int File::close()
{
    FILE* stream = m_pFile.release();
    if (stream == nullptr)
        return 1;
    return fclose(stream) == 0 ? 1 : 0;
}

File::Text File::readLine(FILE* stream)
{
    if (stream == nullptr)
        return Text();
    std::string line;
    bool ended = false;
    // fgetc gives EOF at the end of the file and on a read error alike (a
    // directory, an I/O error); the int keeps the byte 0xFF apart from it
    // also where plain char is unsigned.
    for (int c = fgetc(stream); c != EOF; c = fgetc(stream)) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(static_cast<char>(c));
    }
    if (line.empty() && !ended)
        return Text();
    return copyToMalloc(line);
}

std::vector<File::Text> File::readAllLines()
{
    std::vector<Text> lines;
    if (!m_pFile || fseek(m_pFile.get(), 0, SEEK_SET) != 0)
        return lines;
    for (Text line = readLine(m_pFile.get()); line; line = readLine(m_pFile.get()))
        lines.push_back(std::move(line));
    return lines;
}

int64_t File::getSize()
{
    if (!m_pFile)
        return -1;
    // Output still in the stream's buffer belongs to the file as its user sees it.
    fflush(m_pFile.get());
    struct stat status;
    if (fstat(fileno(m_pFile.get()), &status) != 0)
        return -1;
    return static_cast<int64_t>(status.st_size);
}

int File::truncate(int length)
{
    if (!m_pFile)
        return 0;
    // Buffered output written after the cut would make the file long again.
    if (fflush(m_pFile.get()) != 0)
        return 0;
    return ftruncate(fileno(m_pFile.get()), length) == -1 ? 0 : 1;
}

int File::tell()
{
    if (!m_pFile)
        return -1;
    // long is 64-bit on the host, 32-bit on the camera: keep the camera's range.
    const long position = ftell(m_pFile.get());
    return position < 0 || position > INT_MAX ? -1 : static_cast<int>(position);
}

int File::seek(int offset, int whence)
{
    if (!m_pFile)
        return 0;
    int64_t target = offset;
    if ((whence == SEEK_SET || whence == SEEK_CUR || whence == SEEK_END) && !clampOffset(whence, target))
        return 0;
    return fseek(m_pFile.get(), static_cast<long>(target), whence) == 0 ? 1 : 0;
}

// Worked out in 64 bits: the negations and sums of 32-bit offsets may overflow.
bool File::clampOffset(int whence, int64_t& offset)
{
    const int64_t size = getSize();
    if (size < 0)
        return false;
    if (whence == SEEK_SET) {
        if (offset < 0)
            return false;
        offset = offset > size ? size : offset;
    } else if (whence == SEEK_END) {
        if (offset > 0)
            return false;
        offset = -offset > size ? -size : offset;
    } else {
        const int64_t current = tell();
        if (current < 0)
            return false;
        if (current + offset < 0)
            offset = -current;
        else if (current + offset > size)
            offset = size - current;
    }
    return true;
}

int File::write(const char* buffer, int count)
{
    if (buffer == nullptr || count < 0 || !m_pFile)
        return -1;
    const size_t written = fwrite(buffer, 1, static_cast<size_t>(count), m_pFile.get());
    return ferror(m_pFile.get()) ? -1 : static_cast<int>(written);
}

int File::write(const uint8_t* buffer, int count)
{
    return write(reinterpret_cast<const char*>(buffer), count);
}

int File::flush()
{
    if (!m_pFile)
        return 0;
    return fflush(m_pFile.get()) == 0 ? 1 : 0;
}

int File::read(void* buffer, int count)
{
    if (buffer == nullptr || count < 0 || !m_pFile)
        return -1;
    if (feof(m_pFile.get()))
        return 0;
    const size_t got = fread(buffer, 1, static_cast<size_t>(count), m_pFile.get());
    return ferror(m_pFile.get()) ? -1 : static_cast<int>(got);
}
