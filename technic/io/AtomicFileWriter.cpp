#include "io/AtomicFileWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>

#include "io/DirHandle.h"

namespace
{
constexpr mode_t PERMISSION_BITS = 07777;
constexpr int NAME_ATTEMPTS = 100;
// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int MAX_LINK_HOPS = 40;
// A temporary name up to this length fits every file system; one that is
// longer is never longer than the file's own name. It leaves room for the
// added bytes of every user: ".", ".tmp", a process id and a count here (26
// at most), ".rotating.", a thread id and a count in the log rotation (41),
// ".", ".tmp" and a process id in the replacing copy (15).
constexpr size_t SHORT_NAME_LENGTH = 64;

// The whole tree builds with _FILE_OFFSET_BITS=64, so stat and its kin are
// the 64-bit calls on the camera too: a target whose inode number or size
// does not fit 32 bits is still seen, and keeps its owner and mode.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "64-bit file interface");

/// @returns where the path's last component begins: after its last slash, or 0.
size_t nameStartOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr char TEMPORARY_MARK[] = ".tmp";
constexpr size_t TEMPORARY_MARK_LENGTH = sizeof TEMPORARY_MARK - 1;

// Hidden, so that tools listing the directory pass over a file left by a
// power cut; unique per process and per call: ".<name>.tmp<pid>.<count>".
std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> s_nSequence{0};
    return hiddenNameBeside(target, temporarySuffix() + "." + std::to_string(s_nSequence++));
}

/// @returns the process id of a temporary file's suffix, ".tmp<pid>" or
/// ".tmp<pid>.<count>" exactly as they are made; 0 for any other text.
pid_t processOfSuffix(const std::string& suffix)
{
    if (suffix.compare(0, TEMPORARY_MARK_LENGTH, TEMPORARY_MARK) != 0)
        return 0;
    const char* const end = suffix.data() + suffix.size();
    pid_t process = 0;
    const auto [afterProcess, processError] = std::from_chars(suffix.data() + TEMPORARY_MARK_LENGTH, end, process);
    if (processError != std::errc() || process <= 0)
        return 0;
    std::string made = TEMPORARY_MARK + std::to_string(process);
    if (afterProcess != end) {
        if (*afterProcess != '.')
            return 0;
        unsigned count = 0;
        const auto [afterCount, countError] = std::from_chars(afterProcess + 1, end, count);
        if (countError != std::errc() || afterCount != end)
            return 0;
        made += "." + std::to_string(count);
    }
    // Only the names this code makes: no sign, no leading zero.
    return made == suffix ? process : 0;
}

bool isRunning(pid_t process)
{
    return kill(process, 0) == 0 || errno == EPERM;
}

// The temporary file of one write: created on construction, removed on
// destruction unless it was renamed over the target.
class TemporaryFile
{
public:
    explicit TemporaryFile(const std::string& target)
    {
        for (int attempt = 0; attempt < NAME_ATTEMPTS && m_pStream == nullptr; ++attempt) {
            m_strPath = temporaryName(target);
            // Mode 0666 less the umask, as a file that fopen creates gets.
            const int descriptor = open(m_strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor < 0) {
                if (errno != EEXIST)
                    break;
                continue;
            }
            m_pStream = fdopen(descriptor, "wb");
            if (m_pStream == nullptr) {
                ::close(descriptor);
                unlink(m_strPath.c_str());
                break;
            }
        }
        if (m_pStream == nullptr)
            m_strPath.clear();
    }

    ~TemporaryFile()
    {
        if (m_pStream != nullptr)
            fclose(m_pStream);
        if (!m_strPath.empty())
            unlink(m_strPath.c_str());
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    FILE* stream() const { return m_pStream; }

    /// Gives the file the owner and group of an existing target. Comes before
    /// the mode, as a change of owner may clear the set-id bits.
    /// @returns false on failure.
    bool takeOwnerOf(const struct stat& target) const
    {
        struct stat own{};
        if (fstat(fileno(m_pStream), &own) != 0)
            return false;
        // Only a change is asked for: on file systems without owners (FAT)
        // every file already has the mount's, and a change is refused.
        if (own.st_uid == target.st_uid && own.st_gid == target.st_gid)
            return true;
        return fchown(fileno(m_pStream), target.st_uid, target.st_gid) == 0;
    }

    /// Gives the file the permission bits of an existing target. @returns false on failure.
    bool takePermissionsOf(const struct stat& target) const
    {
        struct stat own{};
        if (fstat(fileno(m_pStream), &own) != 0)
            return false;
        // Some file systems (FAT) refuse any change of mode; the bits are then
        // the mount's and already equal.
        if ((own.st_mode & PERMISSION_BITS) == (target.st_mode & PERMISSION_BITS))
            return true;
        return fchmod(fileno(m_pStream), target.st_mode & PERMISSION_BITS) == 0;
    }

    /// Flushes, syncs and closes. @returns false when any step failed.
    bool finish()
    {
        bool written = fflush(m_pStream) == 0 && ferror(m_pStream) == 0;
        written = written && fsync(fileno(m_pStream)) == 0;
        const bool closed = fclose(m_pStream) == 0;
        m_pStream = nullptr;
        return written && closed;
    }

    /// Renames the finished file over the target. @returns false on failure.
    bool replace(const std::string& target)
    {
        if (rename(m_strPath.c_str(), target.c_str()) != 0)
            return false;
        m_strPath.clear();
        return true;
    }

private:
    FILE* m_pStream = nullptr;
    std::string m_strPath;
};

// Makes the rename itself durable. Some file systems cannot sync a
// directory; the content is on the disk already, so that is not a failure.
void syncDirectory(const std::string& directory)
{
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)fsync(descriptor);
    ::close(descriptor);
}
} // namespace

std::string resolveWriteTarget(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat status{};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        char link[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
            return std::string();
        const std::string named(link, static_cast<size_t>(length));
        current = named[0] == '/' ? named : directoryOf(current) + "/" + named;
    }
    return std::string();
}

int writeFileAtomically(const std::string& path, const std::function<bool(FILE*)>& writeContent)
{
    if (path.empty())
        return 0;
    const std::string target = resolveWriteTarget(path);
    if (target.empty())
        return 0;
    struct stat existing{};
    const bool exists = stat(target.c_str(), &existing) == 0;
    // A file that could not be opened for writing in place is not replaced.
    if (exists && (!S_ISREG(existing.st_mode) || access(target.c_str(), W_OK) != 0))
        return 0;

    removeLeftoverTemporaries(target);
    TemporaryFile temporary(target);
    if (temporary.stream() == nullptr)
        return 0;
    if (exists && (!temporary.takeOwnerOf(existing) || !temporary.takePermissionsOf(existing)))
        return 0;
    if (!writeContent(temporary.stream()))
        return 0;
    if (!temporary.finish() || !temporary.replace(target))
        return 0;
    syncDirectory(directoryOf(target));
    return 1;
}

int writeFileAtomically(const std::string& path, const std::string& content)
{
    return writeFileAtomically(path, [&content](FILE* stream) {
        return content.empty() || fwrite(content.data(), 1, content.size(), stream) == content.size();
    });
}

std::string temporarySuffix()
{
    return TEMPORARY_MARK + std::to_string(getpid());
}

void removeLeftoverTemporaries(const std::string& file)
{
    const std::string name = file.substr(nameStartOf(file));
    const DirHandle folder(opendir(directoryOf(file).c_str()));
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string candidate = entry->d_name;
        // The suffix holds the only ".tmp" after the name's own part.
        const size_t mark = candidate.rfind(TEMPORARY_MARK);
        if (candidate[0] != '.' || mark == std::string::npos)
            continue;
        const std::string suffix = candidate.substr(mark);
        const pid_t process = processOfSuffix(suffix);
        if (process > 0 && hiddenNameBeside(name, suffix) == candidate && !isRunning(process))
            (void)unlinkat(dirfd(folder.get()), candidate.c_str(), 0);
    }
}

std::string hiddenNameBeside(const std::string& file, const std::string& suffix)
{
    const size_t nameStart = nameStartOf(file);
    const size_t nameLength = file.size() - nameStart;
    const size_t added = 1 + suffix.size(); // the leading dot and the suffix
    return file.substr(0, nameStart) + "." + file.substr(nameStart, keptNameLength(nameLength, added)) + suffix;
}

size_t keptNameLength(size_t nameLength, size_t addedLength)
{
    const size_t limit = std::max(nameLength, SHORT_NAME_LENGTH);
    return addedLength >= limit ? 0 : std::min(nameLength, limit - addedLength);
}
