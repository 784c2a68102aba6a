/*
 * Pins down GThreadInfo's defaults and wire form. The form is a 4-byte big-endian thread id, the
 * state in byte 4 followed by three zero bytes, a 4-byte big-endian timeout, an 8-byte extra from
 * byte 12, and the name's bytes from byte 20 with no terminator. A record therefore takes 20 bytes
 * plus the length of its name. Deserialising reads the name up to a NUL or the end of the frame,
 * and the tests show a frame shorter than the record's own size being refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "thread/GThreadInfo.h"

TEST(GThreadInfo, DefaultsAndTheTwoArgumentForm)
{
    const GThreadInfo plain;
    EXPECT_EQ(0u, plain.getThreadId());
    EXPECT_EQ(GThreadInfo::STATE_STOPPED, plain.getState());
    EXPECT_EQ(60u, plain.getTimeout());
    EXPECT_EQ(0, plain.getExtra());
    EXPECT_EQ("", plain.getName());
    const GThreadInfo named(77, "doCycleWorks");
    EXPECT_EQ(77u, named.getThreadId());
    EXPECT_EQ("doCycleWorks", named.getName());
    // 20 fixed bytes plus the 12 bytes of "doCycleWorks".
    EXPECT_EQ(32u, named.getSerializedSize());
}

TEST(GThreadInfo, WireFormOfTheUpdateToolsThread)
{
    GThreadInfo info(0x1234, "doCycleWorks");
    info.setState(GThreadInfo::STATE_RUNNING);
    info.setTimeout(300);
    // Filling with 0xee shows that every one of the 32 bytes is written.
    std::vector<uint8_t> buffer(32, 0xee);
    ASSERT_EQ(32, info.serialize(buffer.data(), 32));
    // The timeout 300 appears as 0x01 0x2C, and the zero extra fills bytes 12 to 19.
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x12, 0x34, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
                                           0x2C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'd',  'o',
                                           'C',  'y',  'c',  'l',  'e',  'W',  'o',  'r',  'k',  's'};
    EXPECT_EQ(expected, buffer);
}

TEST(GThreadInfo, BufferOneByteShortIsRefusedUntouched)
{
    const GThreadInfo info(1, "abc");
    std::vector<uint8_t> buffer(22, 0xee);
    // "abc" needs 23 bytes; at 22, serialize returns -2 and writes nothing.
    EXPECT_EQ(-2, info.serialize(buffer.data(), 22));
    EXPECT_EQ(std::vector<uint8_t>(22, 0xee), buffer);
}

TEST(GThreadInfo, RoundTripKeepsEveryField)
{
    // 1 << 31 sets the top bit of the low word, -1 and INT64_MIN set the top bit of the whole
    // value, and 0x0102030405060708 gives every byte a different value, so a wrong byte order
    // would show.
    const int64_t extras[] = {0, int64_t{1} << 31, -1, INT64_MIN, 0x0102030405060708};
    for (int64_t extra : extras) {
        GThreadInfo sent(0xfedcba98u, "worker");
        sent.setState(GThreadInfo::STATE_RUNNING);
        sent.setTimeout(210);
        sent.setExtra(extra);
        uint8_t buffer[64];
        // serialize returns the 26 bytes it used, not the 64 it was offered.
        ASSERT_EQ(26, sent.serialize(buffer, sizeof buffer));
        GThreadInfo received;
        ASSERT_EQ(0, received.deserialize(buffer, 26));
        EXPECT_EQ(0xfedcba98u, received.getThreadId());
        EXPECT_EQ(GThreadInfo::STATE_RUNNING, received.getState());
        EXPECT_EQ(210u, received.getTimeout());
        EXPECT_EQ(extra, received.getExtra());
        EXPECT_EQ("worker", received.getName());
    }
}

TEST(GThreadInfo, ExtraIsBigEndianHighWordFirst)
{
    GThreadInfo info;
    info.setExtra(int64_t{1} << 31);
    uint8_t buffer[20];
    // An empty name makes the record exactly the 20 fixed bytes.
    ASSERT_EQ(20, info.serialize(buffer, sizeof buffer));
    // 2^31 is 0x0000000080000000, written most significant byte first.
    const uint8_t expected[] = {0, 0, 0, 0, 0x80, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, buffer + 12, sizeof expected));
}

TEST(GThreadInfo, NameEndsAtNulOrAtTheSize)
{
    uint8_t frame[28] = {};
    // Bytes 20 to 27 are the name field; the NUL ends the name at "abc" and the bytes after it are
    // ignored.
    memcpy(frame + 20, "abc\0defg", 8);
    GThreadInfo info;
    ASSERT_EQ(0, info.deserialize(frame, 28));
    EXPECT_EQ("abc", info.getName());
    GThreadInfo fresh;
    // A 22-byte frame leaves only two name bytes, so the name stops at "ab" without any NUL.
    ASSERT_EQ(0, fresh.deserialize(frame, 22));
    EXPECT_EQ("ab", fresh.getName());
}

TEST(GThreadInfo, FrameShorterThanTheRecordChangesNothing)
{
    GThreadInfo info(5, "named");
    uint8_t frame[24] = {0, 0, 0, 9};
    // 24 bytes are below this record's own size (25).
    EXPECT_EQ(-2, info.deserialize(frame, 24));
    // After the refusal, the old id and name are still in place.
    EXPECT_EQ(5u, info.getThreadId());
    EXPECT_EQ("named", info.getName());
    GThreadInfo empty;
    // An empty record needs 20 bytes, so 19 bytes are refused too.
    EXPECT_EQ(-2, empty.deserialize(frame, 19));
}

TEST(GThreadInfo, NameIntoAFixedField)
{
    const GThreadInfo info(1, "abcdef");
    uint8_t padded[8];
    memset(padded, 0xee, sizeof padded);
    // The 6 name bytes are followed by zeros up to the given size.
    info.copyNameTo(padded, sizeof padded);
    const uint8_t expectedPadded[] = {'a', 'b', 'c', 'd', 'e', 'f', 0, 0};
    EXPECT_EQ(0, memcmp(expectedPadded, padded, sizeof padded));
    uint8_t cut[5] = {0xee, 0xee, 0xee, 0xee, 0xee};
    // With a size of 4 the name is cut to 4 bytes with no terminator, and the byte past the size
    // is left untouched.
    info.copyNameTo(cut, 4);
    const uint8_t expectedCut[] = {'a', 'b', 'c', 'd', 0xee};
    EXPECT_EQ(0, memcmp(expectedCut, cut, sizeof cut));
}
