#include "log/SystemLogger.h"

#include <cstdarg>
#include <cstdio>

#include "core/KwMutexGuard.h"

namespace
{
// vsnprintf writes at most this many bytes, the NUL included.
constexpr int FORMAT_LIMIT = 1024;
}

SystemLogger& SystemLogger::instance()
{
    static SystemLogger logger;
    return logger;
}

int SystemLogger::init(const char* fileName, unsigned maxSizeKB, int backups)
{
    instance().m_file.configure(fileName, maxSizeKB * 1024u, backups);
    return 1;
}

void SystemLogger::log(const char* module, const char* text, const char* sourceFile, int line)
{
    std::string located = text != nullptr ? text : "";
    located += ",in ";
    located += sourceFile != nullptr ? sourceFile : "";
    located += ",line ";
    located += std::to_string(line);
    instance().write(module, located.c_str());
}

void SystemLogger::logFormat(const SourceLocation* where, const char* module, const char* format, ...)
{
    char text[FORMAT_LIMIT + 1] = {};
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(text, FORMAT_LIMIT, format, arguments);
    va_end(arguments);
    if (length < 1) {
        log(module, "too many message, cannot print", where->m_pFile, where->m_nLine);
        return;
    }
    // A cut text (length of the limit or more) does not end inside the
    // buffer, so only a newline that ends a text which fitted is removed.
    if (length != 1 && length < FORMAT_LIMIT && text[length - 1] == '\n')
        text[length - 1] = '\0';
    log(module, text, where->m_pFile, where->m_nLine);
}

void SystemLogger::write(const char* title, const char* text)
{
    const std::string line = RotatingLogFile::formatLine(title, text);
    if (!m_file.isInitialized()) {
        RotatingLogFile::reportNotInitialized(line);
        return;
    }
    KwMutexGuard guard(m_mutex, "SystemLogger", 44);
    m_file.append(line);
}
