// Fuzz target of the hardware code search in machineinfo.ini's text, as
// Corvane (and Feravon) take the code.
//
// Findings: a crash; a code that is empty, longer than six characters, holds
// CR or LF, or is not what follows the first "HardwareCode="; a text whose
// first "HardwareCode=" is followed by a character of a code that gives none.

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "device/machine_info_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string KEY = "HardwareCode=";
    const std::string text = fuzzBytes(data, size);
    std::string code = "untouched";
    const int result = findHardwareCode(text, code);
    const size_t key = text.find(KEY);
    const size_t after = key == std::string::npos ? std::string::npos : key + KEY.size();
    const bool hasCode = after != std::string::npos && after < text.size() && text[after] != '\r' && text[after] != '\n';
    KW_FUZZ_CHECK(result == (hasCode ? 1 : 0));
    if (!hasCode) {
        KW_FUZZ_CHECK(code == "untouched");
        return 0;
    }
    KW_FUZZ_CHECK(!code.empty() && code.size() <= HARDWARE_CODE_LENGTH);
    KW_FUZZ_CHECK(code.find_first_of("\r\n") == std::string::npos);
    KW_FUZZ_CHECK(text.compare(after, code.size(), code) == 0);
    // The code ends at six characters, a line end or the text's end.
    const size_t end = after + code.size();
    KW_FUZZ_CHECK(code.size() == HARDWARE_CODE_LENGTH || end == text.size() || text[end] == '\r' || text[end] == '\n');
    return 0;
}
