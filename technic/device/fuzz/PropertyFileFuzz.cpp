// Fuzz target of property files (Property): loading a key=value file,
// reading its values as texts and numbers, and saving it again.
//
// Input: the file's bytes.
//
// Findings: a crash, a read past a buffer; a load or save that fails on a
// readable, writable file; a saved line that is not key "=" value or keeps
// a carriage return; a saved file (of lines short enough to be read whole)
// that does not load back to the same values, or does not save again to
// the same bytes.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TestFiles.h"
#include "core/KwNew.h"
#include "core/SafePointer.h"
#include "device/Property.h"

namespace
{
// Property reads a line in pieces of at most this many bytes.
constexpr size_t PIECE = 255;

SafePointer<IProperty> propertyOn(const std::string& path)
{
    return SafePointer<IProperty>(new ("PropertyFileFuzz", __LINE__) Property(path));
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzScratch().file("test.ini");
    writeBytes(path, fuzzBytes(data, size));
    SafePointer<IProperty> loaded = propertyOn(path);
    KW_FUZZ_CHECK(loaded->load());
    KW_FUZZ_CHECK(loaded->save());
    const std::string saved = readBytes(path);
    KW_FUZZ_CHECK(saved.empty() || saved.back() == '\n');

    bool wholeLines = true;
    for (const std::string& line : linesOf(saved)) {
        KW_FUZZ_CHECK(line.find('=') != std::string::npos && line[0] != '=');
        KW_FUZZ_CHECK(line.find('\r') == std::string::npos);
        // A key that begins with "#" reads back as a comment line.
        wholeLines = wholeLines && line.size() + 1 <= PIECE && line[0] != '#';
    }
    if (!wholeLines)
        return 0;

    SafePointer<IProperty> again = propertyOn(path);
    KW_FUZZ_CHECK(again->load());
    for (const std::string& line : linesOf(saved)) {
        const std::string key = line.substr(0, line.find('='));
        std::string first;
        std::string second;
        int number = 0;
        KW_FUZZ_CHECK(loaded->getString(key, first) && again->getString(key, second));
        KW_FUZZ_CHECK_EQUAL(first, second);
        KW_FUZZ_CHECK(again->getInt(key, number));
    }
    KW_FUZZ_CHECK(again->save());
    KW_FUZZ_CHECK_EQUAL(saved, readBytes(path));
    return 0;
}
