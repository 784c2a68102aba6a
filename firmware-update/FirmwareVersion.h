#ifndef FIRMWARE_VERSION_H
#define FIRMWARE_VERSION_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

// A firmware version as three numbers of one byte each, in the order in which
// the version texts write them. The texts ("%d%d%d", no separator) stay for
// the notes; versions are compared as triples, since a text is ambiguous
// (1.10.0 and 11.0.0 both read 1100). A plain value.
struct FirmwareVersion
{
    uint8_t m_nMajor = 0;
    uint8_t m_nMinor = 0;
    uint8_t m_nPatch = 0;

    /// The version text: the three numbers in decimal, one after another.
    std::string text() const
    {
        char buffer[16] = {};
        snprintf(buffer, sizeof buffer, "%d%d%d", m_nMajor, m_nMinor, m_nPatch);
        return buffer;
    }

    bool operator==(const FirmwareVersion& other) const { return triple() == other.triple(); }
    bool operator!=(const FirmwareVersion& other) const { return !(*this == other); }
    bool operator<(const FirmwareVersion& other) const { return triple() < other.triple(); }
    bool operator>(const FirmwareVersion& other) const { return other < *this; }

private:
    std::tuple<uint8_t, uint8_t, uint8_t> triple() const { return {m_nMajor, m_nMinor, m_nPatch}; }
};

#endif
