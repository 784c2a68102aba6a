#ifndef KW_RUNTIME_ERROR_H
#define KW_RUNTIME_ERROR_H

#include <exception>
#include <string>

// The framework's exception: a broken invariant of the safe-pointer family.
class KwRuntimeError : public std::exception
{
public:
    explicit KwRuntimeError(std::string message) : m_strMessage(std::move(message)) {}
    const char* what() const noexcept override { return m_strMessage.c_str(); }

private:
    std::string m_strMessage;
};

#endif
