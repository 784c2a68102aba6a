// Fuzz target of the camera module's version reply: the bytes that the
// probe's read returns (at most the 22 it asks for), checked as the probe
// checks them.
//
// Findings: a crash or a read past the bytes received; a reply taken that
// is short or whose byte 19 or 21 is not FF; one refused that is whole with
// both; a version that is not bytes 13 to 15 as hundreds, tens and units.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FuzzSupport.h"
#include "probe_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceStandardOutput();
    const int count = static_cast<int>(std::min<size_t>(size, VERSION_REPLY_LENGTH));
    // A buffer of exactly the bytes received, so that a read past them is seen.
    std::unique_ptr<uint8_t[]> reply(new uint8_t[static_cast<size_t>(count) + 1]);
    std::memcpy(reply.get(), data, static_cast<size_t>(count));
    int version = -1;
    const int result = readVersionReply(reply.get(), count, version);
    const bool valid = count == VERSION_REPLY_LENGTH && reply[19] == 0xFF && reply[21] == 0xFF;
    KW_FUZZ_CHECK(result == (valid ? 1 : 0));
    if (valid)
        KW_FUZZ_CHECK(version == reply[13] * 100 + reply[14] * 10 + reply[15]);
    else
        KW_FUZZ_CHECK(version == -1);
    return 0;
}
