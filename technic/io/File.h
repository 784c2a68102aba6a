#ifndef FILE_H
#define FILE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Owns one stdio stream, opened by flag bits, and closes it when it goes.
// Reading, writing, clamped seeking, size and line reading go through it.
// File names are byte strings handed to libc; openWide and openUtf8 convert
// theirs to the multibyte encoding of the current locale first. Nothing here
// locks, between threads or processes: one thread at a time per object.
//
// Results: 1/0 for opening, closing, flushing, seeking and truncating; byte
// counts or -1 for reading and writing; nothing throws and nothing is printed.
class File
{
public:
    // Open flags, combined as bits; exactly one of READ, WRITE, READ_WRITE.
    static constexpr int READ = 1;
    static constexpr int WRITE = 2;
    static constexpr int READ_WRITE = 4;
    static constexpr int CREATE = 32;
    static constexpr int TRUNCATE = 64;

    /// What an open takes besides what its flags ask for. REGULAR_ONLY goes
    /// with reading ("rb") only: a regular file opens, anything else (a
    /// folder, a FIFO, a device) fails at once, as a missing file does; a
    /// FIFO is not waited on and a device is not opened.
    enum class Accept
    {
        ANY,
        REGULAR_ONLY,
    };

    struct FreeText
    {
        void operator()(char* text) const { free(text); }
    };
    /// A line from malloc, released with free(); null at end of file.
    using Text = std::unique_ptr<char, FreeText>;

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// @returns the stream, null when closed.
    FILE* getHandle() const { return m_pFile.get(); }

    /// Never waits: a FIFO without a writer answers at once.
    /// @returns 1 when the path opens for reading (a file, a folder, a FIFO;
    /// it is closed again at once), else 0.
    static int exists(const char* path);
    /// Writes the fopen mode of the flags ("rb", "ab", "wb", "r+b", "a+b",
    /// "w+b") into modeOut, which holds at least 4 bytes.
    /// @returns 1, or 0 for an invalid combination (modeOut untouched).
    static int getMode(int flags, char* modeOut);

    /// Opens the path; the stream held before, if any, is closed.
    /// @returns 1, or 0 for a null path, invalid flags, a failed fopen or,
    /// with REGULAR_ONLY, flags other than reading or anything but a regular file.
    int open(const char* path, int flags, Accept accept = Accept::ANY);
    /// As open, for a wide path converted to the locale's multibyte text.
    /// @returns 0 also when the path does not convert whole or needs more
    /// than 1023 bytes: no other file is ever opened in its place.
    int openWide(const wchar_t* widePath, int flags, Accept accept = Accept::ANY);
    /// As openWide, for a UTF-8 path. @returns 0 also for malformed UTF-8.
    int openUtf8(const char* path, int flags, Accept accept = Accept::ANY);
    /// The name that openWide opens for a wide path.
    /// @returns 1 and the name; 0 (out untouched) for a null path, one that
    /// does not convert whole or one that needs more than 1023 bytes.
    static int widePathName(const wchar_t* widePath, std::string& out);
    /// The name that openUtf8 opens for a UTF-8 path.
    /// @returns 1 and the name; 0 (out untouched) also for malformed UTF-8.
    static int utf8PathName(const char* path, std::string& out);
    /// @returns 1 when nothing is open or fclose succeeded, else 0; the
    /// stream is given up either way.
    int close();

    /// Reads one line without its '\n' (a '\r' before it stays). Stops at end
    /// of file or at a read error. @returns the line, "" for an empty line,
    /// null when nothing was read or the stream is null.
    static Text readLine(FILE* stream);
    /// Rewinds, then reads every line. @returns the lines; none when nothing
    /// is open, the rewind failed or the file has no line.
    std::vector<Text> readAllLines();

    /// @returns the size in bytes, output not yet written included; -1 when
    /// nothing is open or fstat fails.
    int64_t getSize();
    /// Cuts or extends the file to length bytes, after writing what is buffered.
    /// @returns 1, or 0 when nothing is open or it fails.
    int truncate(int length);
    /// @returns the position, or -1 when nothing is open, ftell fails or the
    /// position does not fit 32 bits.
    int tell();
    /// Seeks, clamped to the file: SEEK_SET below 0 and SEEK_END past the end
    /// fail; other targets before the start or past the end move to it.
    /// @returns 1, or 0 when nothing is open or fseek fails.
    int seek(int offset, int whence);
    /// @returns count, or -1 for a null buffer, a negative count, no stream
    /// or the stream's error flag set afterwards.
    int write(const char* buffer, int count);
    /// The same for a byte buffer.
    int write(const uint8_t* buffer, int count);
    /// @returns 1, or 0 when nothing is open or fflush fails.
    int flush();
    /// @returns the bytes read, 0 at end of file, -1 for a null buffer, a
    /// negative count, no stream or the stream's error flag set afterwards.
    int read(void* buffer, int count);

private:
    struct StreamCloser
    {
        void operator()(FILE* stream) const { fclose(stream); }
    };

    /// Clamps a SEEK_SET, SEEK_CUR or SEEK_END offset to the file.
    /// @returns false when the seek must fail.
    bool clampOffset(int whence, int64_t& offset);

    std::unique_ptr<FILE, StreamCloser> m_pFile;
};

#endif
