#include "MD5.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ForkedChild.h"
#include "MD5CodeTool.h"
#include "Md5sum.h"
#include "PlatformFault.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"

namespace
{
constexpr char DONE = 'd';

std::string hexOf(const std::string& message)
{
    MD5 md5(message.data(), message.size());
    return md5.toString();
}

std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// The test suite of RFC 1321, appendix A.5.
TEST(MD5Test, Rfc1321TestSuite)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& [message, digest] : vectors) {
        EXPECT_EQ(digest, hexOf(message)) << '"' << message << '"';
        MD5 byteByByte;
        for (char c : message)
            byteByByte.update(&c, 1);
        EXPECT_EQ(digest, byteByByte.toString()) << '"' << message << "\" fed byte by byte";
    }
}

// A digest is taken on a copy of the context: asking twice, or feeding more
// afterwards, must not disturb the message. Every length of the first part
// modulo 64 is met, 56 to 63 (the block that needs a second padding block) included.
TEST(MD5Test, DigestLeavesTheMessageGoingOn)
{
    const std::string message = randomBytes(200, 1);
    for (size_t first = 0; first <= 130; ++first) {
        MD5 md5(message.data(), first);
        const std::string once = md5.toString();
        EXPECT_EQ(hexOf(message.substr(0, first)), once) << first;
        EXPECT_EQ(once, md5.toString()) << "second digest after " << first << " bytes";
        md5.update(message.data() + first, message.size() - first);
        EXPECT_EQ(hexOf(message), md5.toString()) << "fed on after a digest at " << first;
    }
}

TEST(MD5Test, ResetStartsAnEmptyMessage)
{
    MD5 md5("abc", 3);
    md5.reset();
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", md5.toString());
}

TEST(MD5Test, BytesToHexStringTakesTheHighNibbleFirst)
{
    const uint8_t bytes[] = {0x00, 0x9f, 0xa0, 0xff};
    EXPECT_EQ("009FA0FF", MD5::bytesToHexString(bytes, sizeof bytes));
}

// A file's digest is that of all its bytes, whatever the reads' sizes, and
// agrees with md5sum.
TEST(MD5Test, FileDigestIsTheDigestOfItsBytesAndAgreesWithMd5sum)
{
    ScopedTempDir folder;
    const size_t sizes[] = {0, 1, 63, 64, 1023, 1024, 1025, 64 * 1000, MD5::READ_SIZE, MD5::READ_SIZE + 1,
                            3 * MD5::READ_SIZE - 7};
    for (size_t size : sizes) {
        const std::string path = folder.file("f" + std::to_string(size));
        const std::string content = randomBytes(size, static_cast<unsigned>(size));
        writeBytes(path, content);
        std::string digest = "untouched";
        ASSERT_EQ(1, MD5CodeTool().getFileMD5Code(path, digest)) << size;
        EXPECT_EQ(hexOf(content), digest) << size;
        EXPECT_EQ(md5sumOf(path), digest) << size;
        std::ifstream stream(path, std::ios::binary);
        MD5 fromStream;
        EXPECT_TRUE(fromStream.update(stream)) << size;
        EXPECT_EQ(digest, fromStream.toString()) << size;
        EXPECT_FALSE(stream.is_open()) << size;
    }
}

// Only a regular file read to its end has a digest. Each case runs in a
// child with a deadline: a FIFO without writer must not block the open, nor
// a directory keep a read loop going.
TEST(MD5Test, WhatIsNoRegularFileReadWholeHasNoDigest)
{
    ScopedTempDir folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string missing = folder.file("missing");
    const std::string folderPath = folder.path();
    for (const std::string& path : {missing, folderPath, fifo, std::string("/dev/zero")}) {
        Child child([&path](const Channel& test) {
            std::string digest = "untouched";
            const int result = MD5CodeTool().getFileMD5Code(path, digest);
            test.send(DONE);
            return result == 0 && digest == "untouched" ? 0 : 1;
        });
        ASSERT_EQ(DONE, child.receive(CHILD_WAIT_MS)) << path << ": the digest did not return";
        EXPECT_EQ(0, child.finish()) << path;
    }
    Child streamOnFolder([&folderPath](const Channel& test) {
        std::ifstream stream(folderPath, std::ios::binary);
        MD5 md5;
        const bool read = md5.update(stream);
        test.send(DONE);
        return read ? 1 : 0;
    });
    ASSERT_EQ(DONE, streamOnFolder.receive(CHILD_WAIT_MS)) << "the stream read of a folder did not return";
    EXPECT_EQ(0, streamOnFolder.finish());
}

// Only the name is looked at: a device (opening some starts them) and a
// FIFO are never opened, as the platform layer's record of opens shows.
TEST(MD5Test, ADeviceOrAFifoIsNeverOpened)
{
    ScopedTempDir folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string log = folder.file("platform.log");
    {
        const ScopedPlatformTrace trace("open:/dev/null,open:" + fifo, log);
        for (const std::string& path : {std::string("/dev/null"), fifo}) {
            std::string digest = "untouched";
            EXPECT_EQ(0, MD5CodeTool().getFileMD5Code(path, digest)) << path;
            EXPECT_EQ("untouched", digest) << path;
        }
        EXPECT_EQ("", readBytes(log));
        // The trace sees an open that is made.
        close(open("/dev/null", O_RDONLY));
    }
    EXPECT_NE("", readBytes(log));
}

// A read error part-way through the file: no digest of the part read.
TEST(MD5Test, AReadThatFailsPartWayGivesNoDigest)
{
    ScopedTempDir folder;
    const std::string path = folder.file("large");
    writeBytes(path, randomBytes(3 * MD5::READ_SIZE, 3));
    std::string digest = "untouched";
    {
        const ScopedPlatformFault fault("read:" + path);
        EXPECT_EQ(0, MD5CodeTool().getFileMD5Code(path, digest));
        EXPECT_EQ("untouched", digest);
    }
    EXPECT_EQ(1, MD5CodeTool().getFileMD5Code(path, digest));
    EXPECT_EQ(md5sumOf(path), digest);
}

TEST(MD5Test, StreamInAFailedStateIsNotRead)
{
    std::ifstream stream("/nonexistent/file");
    MD5 md5;
    EXPECT_FALSE(md5.update(stream));
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", md5.toString());
}
} // namespace
