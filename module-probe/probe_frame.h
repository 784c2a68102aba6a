#ifndef PROBE_FRAME_H
#define PROBE_FRAME_H

#include <cstddef>
#include <cstdint>

// The camera module's frame on its serial line, both ways: FE, 04, the
// direction (01 request, 02 reply), the payload length n, the payload, the
// checksum (the low 8 bits of the sum of bytes 1 to 3 + n) and FF.
//
// Plain data and functions without state; any thread may call them.

constexpr int VERSION_REQUEST_LENGTH = 11;
constexpr int VERSION_REPLY_LENGTH = 22;

/// The version request, always the same: FE 04 01 05 81 09 00 03 FF 96 FF.
extern const uint8_t VERSION_REQUEST[VERSION_REQUEST_LENGTH];
/// The reply the module is expected to give: identity "KW4400V", version 1 0 3.
extern const uint8_t EXPECTED_VERSION_REPLY[VERSION_REPLY_LENGTH];

/// @returns the checksum of a frame whose payload is payloadLength bytes long.
uint8_t probeFrameChecksum(const uint8_t* frame, size_t payloadLength);

/// Checks count bytes received for the version request, printing what the
/// probe reports: the receive failure and the bytes received when fewer
/// than 22 came (count < 0: none), a line for each of bytes 0 to 5 that
/// differs from the expected reply (those are accepted), a line for a wrong
/// byte 19 or 21 (either must be FF), and the version. The identity, bytes
/// 16 to 18 and the checksum are not examined.
/// @returns 1 and the version (bytes 13, 14 and 15 as hundreds, tens and
/// units); 0 (version untouched) for a short reply or a wrong byte 19 or 21.
int readVersionReply(const uint8_t* reply, int count, int& version);

#endif
