#include "NoteLog.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "DiskManager.h"

namespace
{
constexpr size_t NOTE_FORMAT_SIZE = 1024;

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
    return DiskManager::removeFile(getNoteLogPath().c_str()) == 1 || DiskManager::isPathExist(getNoteLogPath().c_str()) == 0
               ? 1
               : 0;
}

int appendToFile(const std::string& path, const std::string& text)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "ab"));
    if (!file)
        return 0;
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
    char text[NOTE_FORMAT_SIZE] = {};
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    printNote(text);
}
