/*
 * Keeps the note log's path in a function-local static, which is built on its first use whatever
 * the start-up order, and appends each note by opening the file in append mode for that one call.
 * printNoteFormat measures the text before formatting it, and printNote writes it to the file
 * before standard output.
 */
#include "NoteLog.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "system/DiskManager.h"

namespace
{
std::string& noteLogPath()
{
    static std::string path = NOTE_LOG_PATH;
    return path;
}

struct FileCloser
{
    void operator()(FILE* file) const { fclose(file); }
};
} // namespace

void setNoteLogPath(const std::string& path)
{
    noteLogPath() = path;
}

const std::string& getNoteLogPath()
{
    return noteLogPath();
}

int removeNoteLog()
{
    // A missing file counts as gone: the result is 1 when removal reported 1 or the path no longer
    // exists afterwards.
    return DiskManager::removeFile(getNoteLogPath().c_str()) == 1 || DiskManager::isPathExist(getNoteLogPath().c_str()) == 0
               ? 1
               : 0;
}

int appendToFile(const std::string& path, const std::string& text)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "ab"));
    if (!file)
        return 0;
    // When fstat fails the size check is skipped and the text is written; a file at or above the
    // limit is left whole, so the log stops growing rather than being cut.
    struct stat status = {};
    if (fstat(fileno(file.get()), &status) == 0 && status.st_size >= NOTE_LOG_LIMIT)
        return 0;
    return fwrite(text.data(), 1, text.size(), file.get()) == text.size() ? 1 : 0;
}

int appendNote(const std::string& text)
{
    return appendToFile(getNoteLogPath(), text);
}

void printNote(const std::string& text)
{
    appendNote(text);
    printf("%s", text.c_str());
}

void printNoteFormat(const char* format, ...)
{
    // Formatted whole, however long: a cut note would lose its line end and
    // run the next note onto its line.
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    // A null buffer with size 0 makes vsnprintf return the length needed, without the terminator;
    // the copy keeps the original list for the second pass.
    const int length = vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    // A negative length (format error) or zero leaves text empty, which is still appended and
    // printed as nothing.
    if (length > 0) {
        // One extra byte for the terminator, dropped by the later resize: length 5 gives size 6,
        // then 5.
        text.resize(static_cast<size_t>(length) + 1);
        vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<size_t>(length));
    }
    va_end(arguments);
    printNote(text);
}
