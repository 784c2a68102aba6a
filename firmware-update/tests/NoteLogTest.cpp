#include <gtest/gtest.h>

#include <string>

#include "CapturedOutput.h"
#include "NoteLog.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"

// The note log in a scoped folder: appended while below its limit, always printed.

namespace
{
class NoteLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        setNoteLogPath(m_path);
    }

    void TearDown() override { setNoteLogPath(NOTE_LOG_PATH); }

    /// printNote, with what it printed.
    std::string print(const std::string& text)
    {
        CapturedOutput captured;
        printNote(text);
        return captured.text();
    }

    ScopedTempDir m_dir;
    const std::string m_path = m_dir.file("MCUUpdateNote.log");
};
} // namespace

TEST_F(NoteLogTest, NotesAreAppendedUntilTheLogHoldsItsLimit)
{
    const std::string almostFull(static_cast<size_t>(NOTE_LOG_LIMIT) - 1, 'x');
    writeBytes(m_path, almostFull);
    // One byte below the limit: the whole note still goes in.
    EXPECT_EQ("first\n", print("first\n"));
    EXPECT_EQ(almostFull + "first\n", readBytes(m_path));
    // At or past the limit the notes are only printed.
    EXPECT_EQ("second\n", print("second\n"));
    EXPECT_EQ(almostFull + "first\n", readBytes(m_path));
}

TEST_F(NoteLogTest, RemovingTheLogIsNoErrorWhenItIsMissing)
{
    EXPECT_EQ(1, removeNoteLog());
    print("note\n");
    EXPECT_EQ(1, removeNoteLog());
    EXPECT_EQ("", readBytes(m_path));
    // A log that cannot be written to still prints.
    setNoteLogPath(m_dir.file("absent/MCUUpdateNote.log"));
    EXPECT_EQ("note\n", print("note\n"));
}

TEST_F(NoteLogTest, FormattedNotesAreWrittenWholeWhateverTheirLength)
{
    // Around the old 1024-byte buffer, a long image path and a long hardware text.
    for (const size_t length : {1000U, 1020U, 1021U, 1022U, 1037U, 1200U, 40000U}) {
        SCOPED_TRACE(length);
        ASSERT_EQ(1, removeNoteLog());
        const std::string path = "/mnt/mtd/" + std::string(length - 9, 'p');
        const std::string hardware(length, 'a');
        CapturedOutput captured;
        printNoteFormat("open flie success !(%s)\n", path.c_str());
        printNoteFormat("Update HardwareInfo: %s\n", hardware.c_str());
        printNoteFormat("%s", "next\n");
        const std::string expected =
            "open flie success !(" + path + ")\nUpdate HardwareInfo: " + hardware + "\nnext\n";
        EXPECT_EQ(expected, captured.text());
        EXPECT_EQ(expected, readBytes(m_path));
    }
}
