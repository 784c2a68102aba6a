/*
 * Turns module parameter texts made of "(key=value)" groups into maps and answers questions about
 * them. parseModuleParam does the scanning, and moduleParamsOf, hasModuleParam and keepsItsKeys
 * each parse into a fresh map.
 */
#include "device/module_param.h"

#include "text/key_value_util.h"

int parseModuleParam(std::map<std::string, std::string>& params, const std::string& text)
{
    size_t position = 0;
    while (position < text.size()) {
        const size_t open = text.find('(', position);
        if (open == std::string::npos)
            return 1;
        // Traced on "(a=1)(b": the first pass takes "a=1" and moves past the ")" at 4. The second
        // pass finds "(" at 5 with no ")" after it and returns 0.
        const size_t close = text.find(')', open + 1);
        if (close == std::string::npos)
            return 0;
        std::string key;
        std::string value;
        if (parseKeyValueLine(text.substr(open + 1, close - open - 1), key, value))
            params.insert({key, value});
        position = close + 1;
    }
    return 1;
}

std::map<std::string, std::string> moduleParamsOf(const std::string& text)
{
    std::map<std::string, std::string> params;
    parseModuleParam(params, text);
    return params;
}

int getModuleParam(const std::map<std::string, std::string>& params, const std::string& key, std::string& out)
{
    const auto found = params.find(key);
    if (found == params.end())
        return 0;
    out = found->second;
    return 1;
}

bool hasModuleParam(const std::string& text, const std::string& key)
{
    return moduleParamsOf(text).count(key) != 0;
}

bool keepsItsKeys(const std::string& detail, const std::string& text)
{
    const std::map<std::string, std::string> appended = moduleParamsOf(detail + text);
    // Only keys are compared: a key of text that detail already holds with another value still
    // passes.
    for (const auto& [key, value] : moduleParamsOf(text)) {
        if (appended.count(key) == 0)
            return false;
    }
    return true;
}
