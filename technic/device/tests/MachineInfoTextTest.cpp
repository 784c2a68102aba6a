/*
 * Tests findHardwareCode on texts and readHardwareCode on files. The cases cover the six-character
 * limit, the stop at CR or LF, the first match winning even inside a longer key, inputs that find
 * nothing and leave the code unchanged, and file reads that end at the first NUL or span several
 * reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "device/machine_info_text.h"

namespace
{
TEST(MachineInfoText, TakesAtMostSixCharactersUpToTheLineEnd)
{
    const struct
    {
        std::string text;
        const char* code;
    } cases[] = {
        {"DeviceType=1\nHardwareCode=100001\nHardwareModel=QAR540\n", "100001"},
        {"HardwareCode=1000012345\n", "100001"},
        // A shorter code ends at the line end, CR LF or LF alike.
        {"HardwareCode=10000\r\nHardwareModel=QAR540\r\n", "10000"},
        {"HardwareCode=10000\nHardwareModel=QAR540\n", "10000"},
        {"HardwareCode=1\rX", "1"},
        {"HardwareCode=100", "100"},
        // Blanks belong to the code; the first occurrence counts, also
        // inside a longer key.
        {"HardwareCode= 12 \n", " 12 "},
        {"HardwareCode=A\nHardwareCode=B\n", "A"},
        {"OldHardwareCode=XYZ\nHardwareCode=1\n", "XYZ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // code starts as "old", so a result of 1 must also have overwritten it.
        std::string code = "old";
        EXPECT_EQ(1, findHardwareCode(c.text, code));
        EXPECT_EQ(c.code, code);
    }
}

TEST(MachineInfoText, NoKeyOrAnEmptyCodeIsNotFound)
{
    // Case matters and the "=" is part of the key, so "hardwarecode=" and "HardwareCode 100001"
    // find nothing.
    for (const char* text :
         {"", "HardwareModel=QAR540\n", "HardwareCode=", "HardwareCode=\n", "HardwareCode=\r\nHardwareModel=QAR540\r\n",
          "hardwarecode=100001\n", "HardwareCode 100001\n"}) {
        SCOPED_TRACE(text);
        std::string code = "old";
        EXPECT_EQ(0, findHardwareCode(text, code));
        EXPECT_EQ("old", code);
    }
}

TEST(MachineInfoText, ReadsTheFileUpToItsFirstNul)
{
    ScopedTempDir dir;
    const std::string path = dir.file("machineinfo.ini");
    std::string code = "old";
    EXPECT_EQ(0, readHardwareCode(path, code));
    EXPECT_EQ("old", code);
    writeBytes(path, std::string("DeviceType=1\nHardwareCode=123456\n", 33) + std::string(1, '\0') + "tail");
    EXPECT_EQ(1, readHardwareCode(path, code));
    EXPECT_EQ("123456", code);
    // The NUL comes before the key, so only "DeviceType=1\n" is searched and nothing is found.
    writeBytes(path, std::string("DeviceType=1\n") + std::string(1, '\0') + "HardwareCode=123456\n");
    code = "old";
    EXPECT_EQ(0, readHardwareCode(path, code));
    EXPECT_EQ("old", code);
    // Longer than any one read.
    writeBytes(path, std::string(5000, '#') + "\nHardwareCode=654321\n");
    // More than 5000 bytes come before the key, which is more than the 512-byte buffer holds, so
    // the text is built from several reads.
    EXPECT_EQ(1, readHardwareCode(path, code));
    EXPECT_EQ("654321", code);
}
} // namespace
