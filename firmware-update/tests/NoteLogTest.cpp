#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "NoteLog.h"
#include "ScopedTempDir.h"

// The note log in a scoped folder: appended while below its limit, always printed.

namespace
{
std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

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
        testing::internal::CaptureStdout();
        printNote(text);
        return testing::internal::GetCapturedStdout();
    }

    ScopedTempDir m_dir;
    const std::string m_path = m_dir.file("MCUUpdateNote.log");
};
} // namespace

TEST_F(NoteLogTest, NotesAreAppendedUntilTheLogHoldsItsLimit)
{
    const std::string almostFull(static_cast<size_t>(NOTE_LOG_LIMIT) - 1, 'x');
    std::ofstream(m_path, std::ios::binary) << almostFull;
    // One byte below the limit: the whole note still goes in.
    EXPECT_EQ("first\n", print("first\n"));
    EXPECT_EQ(almostFull + "first\n", readText(m_path));
    // At or past the limit the notes are only printed.
    EXPECT_EQ("second\n", print("second\n"));
    EXPECT_EQ(almostFull + "first\n", readText(m_path));
}

TEST_F(NoteLogTest, RemovingTheLogIsNoErrorWhenItIsMissing)
{
    EXPECT_EQ(1, removeNoteLog());
    print("note\n");
    EXPECT_EQ(1, removeNoteLog());
    EXPECT_EQ("", readText(m_path));
    // A log that cannot be written to still prints.
    setNoteLogPath(m_dir.file("absent/MCUUpdateNote.log"));
    EXPECT_EQ("note\n", print("note\n"));
}
