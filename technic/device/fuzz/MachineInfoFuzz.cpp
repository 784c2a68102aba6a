// Fuzz target of the machine-information parser: machineinfo.ini read
// with SystemInfoParser::readSystemInfo, written back and read again.
//
// Input: the file's bytes.
//
// Findings: a crash, a read past a buffer; a read that fails on the file
// the writer made from a record it read; a written file other than the
// thirteen key lines; a record (of values short enough to be read whole)
// that does not read back as itself.

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TestFiles.h"
#include "device/MachineInfo.h"
#include "device/SystemInfoParser.h"

namespace
{
// A value longer than this would not fit the 255-byte pieces in which lines are read.
constexpr size_t LONGEST_VALUE = 200;

std::vector<const std::string*> textsOf(const MachineInfo& info)
{
    return {&info.getManufacturerId(),      &info.getManufacturerName(), &info.getProductModel(),
            &info.getProductDescription(),  &info.getHardwareModel(),    &info.getHardwareCode(),
            &info.getHardwareDescription(), &info.getProgramDir(),       &info.getLogDir(),
            &info.getMACAddress(),          &info.getBarCode(),          &info.getProductionTime()};
}

std::string fieldsOf(const MachineInfo& info)
{
    std::string text = std::to_string(info.getDeviceType());
    for (const std::string* value : textsOf(info))
        text += "\n" + *value;
    return text;
}

bool allShort(const MachineInfo& info)
{
    for (const std::string* value : textsOf(info))
        if (value->size() > LONGEST_VALUE)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzScratch().file("machineinfo.ini");
    writeBytes(path, fuzzBytes(data, size));
    MachineInfo info;
    if (!SystemInfoParser::readSystemInfo(path, info))
        return 0;

    const std::string written = fuzzScratch().file("written.ini");
    KW_FUZZ_CHECK(SystemInfoParser::writeSystemInfo(written, info));
    const std::string text = readBytes(written);
    size_t lineEnds = 0;
    for (char c : text)
        lineEnds += c == '\n' ? 1 : 0;
    KW_FUZZ_CHECK(lineEnds == 13 && text.compare(0, 11, "DeviceType=") == 0);

    MachineInfo again;
    KW_FUZZ_CHECK(SystemInfoParser::readSystemInfo(written, again));
    if (allShort(info))
        KW_FUZZ_CHECK_EQUAL(fieldsOf(info), fieldsOf(again));
    return 0;
}
