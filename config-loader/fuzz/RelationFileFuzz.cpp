// Fuzz target of the loader's reading of configRelation.xml (buildCopyList,
// through Drovask's locked configuration tool).
//
// Input: the hardware model up to the first line end, the hardware code up
// to the second, then the relation file's bytes.
//
// Findings: a crash, a read past a buffer; a result that is none of the
// loader's codes; a copy whose source does not lie in the set's directory;
// success with an empty hardware code.

#include <cstdint>
#include <string>

#include "ConfigSetLoader.h"
#include "FuzzSupport.h"
#include "TestFiles.h"

namespace
{
/// The next line of the input from position at, which moves past its line end.
std::string nextLine(const std::string& input, size_t& at)
{
    const size_t end = input.find('\n', at);
    const std::string line = input.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? input.size() : end + 1;
    return line;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = fuzzBytes(data, size);
    size_t at = 0;
    const std::string model = nextLine(input, at);
    const std::string code = nextLine(input, at);
    const std::string set = fuzzScratch().path() + "/";
    writeBytes(set + RELATION_FILE, input.substr(at));

    CopyList copies;
    const int result = buildCopyList(model, code, set, copies);
    KW_FUZZ_CHECK(result >= -4 && result <= 0);
    for (const auto& copy : copies)
        KW_FUZZ_CHECK(copy.first.compare(0, set.size(), set) == 0);
    if (result == 0)
        KW_FUZZ_CHECK(!code.empty());
    return 0;
}
