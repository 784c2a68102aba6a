// Fuzz target of the module configuration's parameter texts ("(key=value)"
// groups, parseModuleParam) and of the hardware code search in the machine
// information's text (findHardwareCode).
//
// Input: the text (a detail or parameters value, or a machineinfo.ini).
//
// Findings: a crash; a parse result that does not tell whether the text
// leaves a group open (its last "(" has no ")" after it); a pair that
// getModuleParam does not give back; a key or value with a space at an end
// or a carriage return anywhere; more pairs than groups; a hardware code
// that is empty, longer than six characters, holds a line end or does not
// follow "HardwareCode=" in the text.

#include <cstdint>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "device/machine_info_text.h"
#include "device/module_param.h"

namespace
{
bool isTrimmed(const std::string& text)
{
    return text.find('\r') == std::string::npos && (text.empty() || (text.front() != ' ' && text.back() != ' '));
}

bool leavesGroupOpen(const std::string& text)
{
    const size_t lastOpen = text.rfind('(');
    const size_t lastClose = text.rfind(')');
    return lastOpen != std::string::npos && (lastClose == std::string::npos || lastClose < lastOpen);
}

void checkParams(const std::string& text)
{
    std::map<std::string, std::string> params;
    KW_FUZZ_CHECK(parseModuleParam(params, text) == (leavesGroupOpen(text) ? 0 : 1));
    size_t groups = 0;
    for (const char c : text)
        groups += c == '(' ? 1 : 0;
    KW_FUZZ_CHECK(params.size() <= groups);
    for (const auto& [key, value] : params) {
        KW_FUZZ_CHECK(isTrimmed(key) && isTrimmed(value));
        std::string found;
        KW_FUZZ_CHECK(getModuleParam(params, key, found) == 1);
        KW_FUZZ_CHECK_EQUAL(value, found);
    }
}

void checkHardwareCode(const std::string& text)
{
    std::string code = "untouched";
    if (findHardwareCode(text, code) == 0) {
        KW_FUZZ_CHECK_EQUAL("untouched", code);
        return;
    }
    KW_FUZZ_CHECK(!code.empty() && code.size() <= HARDWARE_CODE_LENGTH);
    KW_FUZZ_CHECK(code.find_first_of("\r\n") == std::string::npos);
    KW_FUZZ_CHECK(text.find("HardwareCode=" + code) == text.find("HardwareCode="));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzzBytes(data, size);
    checkParams(text);
    checkHardwareCode(text);
    return 0;
}
