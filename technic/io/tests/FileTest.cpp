/*
 * Tests File, which owns one stdio stream and reports most outcomes as 1 for success and 0 for
 * failure, with byte counts of -1 on error. getMode turns a sum of flags into an fopen mode
 * string. open, openWide and openUtf8 open a path with such flags, and the last two first convert
 * their name in a way that depends on the LC_CTYPE locale. The tests cover refused flags, the
 * option that accepts only regular files, exists, reading lines, the clamping of seek, and size
 * and truncate while output is still buffered.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ForkedChild.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "io/File.h"

namespace
{
// Each test gets its own folder, and SetUp fails the test before its body if the folder could not
// be made. create writes a file and returns its full path so the result can go straight to open.
class FileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.path().empty()); }

    std::string path(const std::string& name) const { return m_folder.file(name); }

    std::string create(const std::string& name, const std::string& content) const
    {
        writeBytes(path(name), content);
        return path(name);
    }

    std::string contentOf(const std::string& name) const { return readBytes(path(name)); }

    bool present(const std::string& name) const { return fileExists(path(name)); }

    ScopedTempDir m_folder;
};

// Every line readLine gives until it gives null; "<null>" would not be a line.
std::vector<std::string> linesOf(FILE* stream)
{
    // readLine returns a File::Text that tests false at the end of input or on an error; each
    // line's text is copied into a std::string.
    std::vector<std::string> lines;
    for (File::Text line = File::readLine(stream); line; line = File::readLine(stream))
        lines.emplace_back(line.get());
    return lines;
}

// The locale of wide-name conversions, restored when the test ends.
class ScopedCtypeLocale
{
public:
    // The old locale name is copied before the new one is set, because the string setlocale
    // returns may be overwritten by the next call. The destructor restores it even when the new
    // name was refused, and isSet lets a test fail instead of running under the wrong locale.
    explicit ScopedCtypeLocale(const char* name) : m_strOld(setlocale(LC_CTYPE, nullptr))
    {
        m_bSet = setlocale(LC_CTYPE, name) != nullptr;
    }
    ~ScopedCtypeLocale() { setlocale(LC_CTYPE, m_strOld.c_str()); }
    bool isSet() const { return m_bSet; }

private:
    std::string m_strOld;
    bool m_bSet = false;
};
} // namespace

// Each row pairs a sum of flag values with the mode it must give, or null where the sum is
// refused. 4+32 gives "a+b" but 4+32+64 gives "w+b", so adding 64 turns an append into a
// truncation. A refused sum returns 0 and must leave "xyz" in the buffer. The buffer holds three
// letters and a terminator, as "r+b" needs.
TEST(FileMode, MapsFlagsToStdioModes)
{
    const struct
    {
        int flags;
        const char* mode; // null: invalid
    } cases[] = {
        {1, "rb"},          {1 + 32, "rb"},      {1 + 64, "rb"},      {1 + 32 + 64, "rb"},
        {2, "ab"},          {2 + 32, "ab"},      {2 + 64, "wb"},      {2 + 32 + 64, "wb"},
        {4, "r+b"},         {4 + 64, "r+b"},     {4 + 32, "a+b"},     {4 + 32 + 64, "w+b"},
        {1 + 2, nullptr},   {1 + 4, nullptr},    {2 + 4, nullptr},    {2 + 4 + 32 + 64, nullptr},
        {1 + 2 + 4, nullptr}, {0, nullptr},      {32, nullptr},       {32 + 64, nullptr},
        {1 + 8, nullptr},   {2 + 128, nullptr},  {-1, nullptr},      {1 + 128, nullptr},
        {1 + 16, nullptr},  {128, nullptr},
    };
    for (const auto& c : cases) {
        char mode[4] = "xyz";
        EXPECT_EQ(c.mode != nullptr ? 1 : 0, File::getMode(c.flags, mode)) << c.flags;
        EXPECT_STREQ(c.mode != nullptr ? c.mode : "xyz", mode) << c.flags;
    }
}

// Refused flags and null names return 0 before anything is created, and the handle stays null.
TEST_F(FileTest, InvalidFlagsTouchNothing)
{
    File file;
    for (int flags : {1 + 2, 2 + 4, 2 + 4 + 32, 0}) {
        EXPECT_EQ(0, file.open(path("new").c_str(), flags));
        EXPECT_EQ(0, file.openWide(L"new", flags));
    }
    EXPECT_FALSE(present("new"));
    EXPECT_EQ(nullptr, file.getHandle());
    EXPECT_EQ(0, file.open(nullptr, File::READ));
    EXPECT_EQ(0, file.openWide(nullptr, File::READ));
    EXPECT_EQ(0, file.openUtf8(nullptr, File::READ));
}

// One File is opened four times in turn, and each open replaces the stream held before.
TEST_F(FileTest, FlagsInUseOpenAsTheirModesSay)
{
    create("log", "old\n");
    File file;
    ASSERT_EQ(1, file.open(path("log").c_str(), File::WRITE | File::CREATE)); // 34: append
    EXPECT_EQ(4, file.write("new\n", 4));
    EXPECT_EQ(1, file.close());
    EXPECT_EQ("old\nnew\n", contentOf("log"));

    // The same sum, 34, also creates a file that is missing.
    ASSERT_EQ(1, file.open(path("created").c_str(), 34));
    EXPECT_EQ(1, file.close());
    EXPECT_TRUE(present("created"));

    ASSERT_EQ(1, file.open(path("log").c_str(), File::WRITE | File::CREATE | File::TRUNCATE)); // "wb"
    EXPECT_EQ(1, file.close());
    EXPECT_EQ("", contentOf("log"));

    create("xml", "previous");
    ASSERT_EQ(1, file.open(path("xml").c_str(), 100)); // "w+b": emptied, readable
    EXPECT_EQ(3, file.write("abc", 3));
    // Seeking back to 0 lets the three bytes just written be read back.
    ASSERT_EQ(1, file.seek(0, SEEK_SET));
    char back[8] = {};
    EXPECT_EQ(3, file.read(back, sizeof back));
    EXPECT_STREQ("abc", back);
}

// Opening for reading never creates the file.
TEST_F(FileTest, MissingFileDoesNotOpenForReading)
{
    File file;
    EXPECT_EQ(0, file.open(path("missing").c_str(), File::READ));
    EXPECT_EQ(nullptr, file.getHandle());
    EXPECT_FALSE(present("missing"));
}

// Regular files only is an option of the open, not a flag: it goes with
// reading alone, and any other flags fail without touching the file.
TEST_F(FileTest, TheRegularOnlyOpenTakesReadingAlone)
{
    // Every flag sum that asks for more than reading must fail for the existing file and for a new
    // name. config.xml must keep its content and new must not appear.
    create("config.xml", "content");
    File file;
    for (int flags : {File::WRITE | File::CREATE, File::READ_WRITE | File::CREATE | File::TRUNCATE, 1 + 128}) {
        EXPECT_EQ(0, file.open(path("config.xml").c_str(), flags, File::Accept::REGULAR_ONLY)) << flags;
        EXPECT_EQ(0, file.open(path("new").c_str(), flags, File::Accept::REGULAR_ONLY)) << flags;
        EXPECT_EQ(0, file.openUtf8(path("new").c_str(), flags, File::Accept::REGULAR_ONLY)) << flags;
    }
    EXPECT_EQ("content", contentOf("config.xml"));
    EXPECT_FALSE(present("new"));
    // Reading with create and truncate bits added still opens the file, and its content stays.
    EXPECT_EQ(1, file.open(path("config.xml").c_str(), File::READ | File::CREATE | File::TRUNCATE,
                           File::Accept::REGULAR_ONLY));
    EXPECT_EQ("content", contentOf("config.xml"));
}

TEST_F(FileTest, TheRegularOnlyOpenOpensRegularFilesOnly)
{
    create("config.xml", "content");
    ASSERT_EQ(0, symlink("config.xml", path("link.xml").c_str()));
    ASSERT_EQ(0, mkdir(path("folder").c_str(), 0755));
    ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0644));
    // A writer holds the FIFO open, so an open that reached it would not wait.
    const int writer = ::open(path("fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // A link to a regular file opens; a folder, a FIFO, a missing name and /dev/null, a character
    // device, do not. Each path goes through open and then openUtf8, so the handle check reflects
    // the second call.
    const struct
    {
        std::string path;
        int opened;
    } cases[] = {
        {path("config.xml"), 1}, {path("link.xml"), 1},  {path("folder"), 0},
        {path("fifo"), 0},       {path("missing"), 0},   {"/dev/null", 0},
    };
    for (const auto& c : cases) {
        File file;
        EXPECT_EQ(c.opened, file.open(c.path.c_str(), File::READ, File::Accept::REGULAR_ONLY)) << c.path;
        EXPECT_EQ(c.opened, file.openUtf8(c.path.c_str(), File::READ, File::Accept::REGULAR_ONLY)) << c.path;
        EXPECT_EQ(c.opened == 1, file.getHandle() != nullptr) << c.path;
        if (c.opened == 1) {
            char buffer[8] = {};
            EXPECT_EQ(7, file.read(buffer, 7));
            EXPECT_STREQ("content", buffer);
        }
    }
    ::close(writer);
}

// The five bytes are still buffered, so finding them in "first" shows that the second open closed
// the first stream. A failed open after that leaves no stream at all.
TEST_F(FileTest, OpeningAgainClosesTheStreamHeldBefore)
{
    File file;
    ASSERT_EQ(1, file.open(path("first").c_str(), 34));
    ASSERT_EQ(5, file.write("first", 5)); // still in the stream's buffer
    ASSERT_EQ(1, file.open(path("second").c_str(), 34));
    EXPECT_EQ("first", contentOf("first")); // closed, so written out
    EXPECT_EQ(0, file.open(path("none/x").c_str(), File::READ));
    EXPECT_EQ(nullptr, file.getHandle());
}

TEST_F(FileTest, Exists)
{
    create("here", "");
    EXPECT_EQ(1, File::exists(path("here").c_str()));
    EXPECT_EQ(0, File::exists(path("gone").c_str()));
    EXPECT_EQ(0, File::exists(nullptr));
}

// exists follows links, so a link to a file counts and a dangling one does not. A folder counts; a
// name below a missing one does not.
TEST_F(FileTest, ExistsWhenThePathOpensForReading)
{
    create("here", "content");
    ASSERT_EQ(0, symlink("here", path("link").c_str()));
    ASSERT_EQ(0, symlink("gone", path("dangling").c_str()));
    ASSERT_EQ(0, mkdir(path("folder").c_str(), 0755));
    const struct
    {
        const char* name;
        int exists;
    } cases[] = {{"here", 1}, {"link", 1}, {"folder", 1}, {"gone", 0}, {"dangling", 0}, {"gone/here", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.exists, File::exists(path(c.name).c_str())) << c.name;
}

// The question runs in a child so that a blocked open cannot hang the test. eventually polls until
// the child exits, and the exit code is the answer from exists, which must be 1.
TEST_F(FileTest, ExistsAnswersAtOnceForAFifoWithoutWriter)
{
    // An open for reading waits for a writer; the answer must not.
    ASSERT_EQ(0, mkfifo(path("qov_ipcamera.db").c_str(), 0644));
    const std::string fifo = path("qov_ipcamera.db");
    Child asker([&fifo](const Channel&) { return File::exists(fifo.c_str()); });
    ASSERT_GT(asker.pid(), 0);
    ASSERT_TRUE(eventually([&asker] { return asker.hasExited(); })) << "File::exists waits on the FIFO";
    EXPECT_EQ(1, asker.finish());
}

// close returns 1 both on a File that never opened anything and a second time after a real close.
TEST_F(FileTest, CloseTwiceSucceeds)
{
    File file;
    EXPECT_EQ(1, file.close());
    ASSERT_EQ(1, file.open(create("f", "").c_str(), File::READ));
    EXPECT_EQ(1, file.close());
    EXPECT_EQ(nullptr, file.getHandle());
    EXPECT_EQ(1, file.close());
}

// Text after the last newline is still a line, and an empty file gives none. A carriage return
// stays part of its line, and a 200-byte line comes back whole.
TEST_F(FileTest, ReadLineSplitsAtNewlines)
{
    const struct
    {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"", {}},
        {"\n", {""}},
        {"x\r\ny\n", {"x\r", "y"}},
        {std::string(200, 'z') + "\nend", {std::string(200, 'z'), "end"}},
        // 0xFF is a byte like any other, also where plain char is unsigned.
        {"a\xFF" "b\n\xFF\n", {"a\xFF" "b", "\xFF"}},
    };
    for (const auto& c : cases) {
        File file;
        ASSERT_EQ(1, file.open(create("lines", c.content).c_str(), File::READ));
        EXPECT_EQ(c.lines, linesOf(file.getHandle())) << c.content;
    }
    // A null stream gives a null line.
    EXPECT_EQ(nullptr, File::readLine(nullptr));
}

TEST_F(FileTest, ReadLineStopsAtAReadError)
{
    // A folder opens for reading, but every read fails.
    File file;
    ASSERT_EQ(1, file.open(m_folder.path().c_str(), File::READ));
    // readAllLines meets the same error and gives an empty list.
    EXPECT_EQ(nullptr, File::readLine(file.getHandle()));
    EXPECT_TRUE(file.readAllLines().empty());
}

// readAllLines gives nothing when there is no stream. After readLine has taken "one", it still
// returns both lines, twice in a row, so it reads from the start each time rather than from the
// stream's current position.
TEST_F(FileTest, ReadAllLinesStartsFromTheBeginning)
{
    File file;
    EXPECT_TRUE(file.readAllLines().empty());
    ASSERT_EQ(1, file.open(create("lines", "one\ntwo\n").c_str(), File::READ));
    ASSERT_NE(nullptr, File::readLine(file.getHandle()));
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<File::Text> lines = file.readAllLines();
        ASSERT_EQ(2u, lines.size());
        EXPECT_STREQ("one", lines[0].get());
        EXPECT_STREQ("two", lines[1].get());
    }
    ASSERT_EQ(1, file.open(create("empty", "").c_str(), File::READ));
    EXPECT_TRUE(file.readAllLines().empty());
}

// Each row starts at position 40 of a 100-byte file. A target past either end is clamped to 0 or
// 100, even with INT_MAX or INT_MIN: 40 + 70 from the current place gives 100, and 100 - 30 from
// the end gives 70. A negative offset from the start, a positive one from the end and the unknown
// whence 7 return 0 and leave the position at 40.
TEST_F(FileTest, SeekIsClampedToTheFile)
{
    const struct
    {
        int start;
        int offset;
        int whence;
        int result;
        int position;
    } cases[] = {
        {40, -5, SEEK_SET, 0, 40},        {40, 1000, SEEK_SET, 1, 100},    {40, 0, SEEK_SET, 1, 0},
        {40, 100, SEEK_SET, 1, 100},      {40, 10, SEEK_END, 0, 40},       {40, -1000, SEEK_END, 1, 0},
        {40, -30, SEEK_END, 1, 70},       {40, 0, SEEK_END, 1, 100},       {40, -50, SEEK_CUR, 1, 0},
        {40, 70, SEEK_CUR, 1, 100},       {40, -10, SEEK_CUR, 1, 30},      {40, INT_MIN, SEEK_END, 1, 0},
        {40, INT_MAX, SEEK_CUR, 1, 100},  {40, INT_MIN, SEEK_CUR, 1, 0},   {40, INT_MIN, SEEK_SET, 0, 40},
        {40, 0, 7, 0, 40},
    };
    File file;
    ASSERT_EQ(1, file.open(create("hundred", std::string(100, 'h')).c_str(), File::READ));
    for (const auto& c : cases) {
        ASSERT_EQ(1, file.seek(c.start, SEEK_SET));
        EXPECT_EQ(c.result, file.seek(c.offset, c.whence)) << c.offset << " from " << c.whence;
        EXPECT_EQ(c.position, file.tell()) << c.offset << " from " << c.whence;
    }
}

// With no stream every call fails: size, position and byte counts give -1, and the others give 0.
TEST_F(FileTest, ClosedFileRefusesEverything)
{
    File file;
    char buffer[4];
    EXPECT_EQ(-1, file.getSize());
    EXPECT_EQ(-1, file.tell());
    EXPECT_EQ(0, file.seek(0, SEEK_SET));
    EXPECT_EQ(0, file.truncate(0));
    EXPECT_EQ(0, file.flush());
    EXPECT_EQ(-1, file.read(buffer, 4));
    EXPECT_EQ(-1, file.write("abcd", 4));
}

// A null buffer or a negative count gives -1. A read that reaches the end returns the bytes it
// got, here 2 of the 8 asked for, and later reads return 0.
TEST_F(FileTest, ReadReportsEndOfFileAndBadArguments)
{
    File file;
    ASSERT_EQ(1, file.open(create("data", "12345").c_str(), File::READ));
    char buffer[8] = {};
    EXPECT_EQ(-1, file.read(nullptr, 4));
    EXPECT_EQ(-1, file.read(buffer, -1));
    EXPECT_EQ(3, file.read(buffer, 3));
    EXPECT_EQ(2, file.read(buffer, 8)); // reaches the end
    EXPECT_EQ(0, file.read(buffer, 8));
    EXPECT_EQ(0, file.read(buffer, 8));
    EXPECT_EQ("45", std::string(buffer, 2));
}

// The 0x00 byte is written as data, so the count is 3. A zero count gives 0, and a null buffer or
// a negative count gives -1.
TEST_F(FileTest, WriteReportsCountsAndErrors)
{
    File file;
    ASSERT_EQ(1, file.open(path("out").c_str(), 100));
    const uint8_t bytes[] = {0x00, 0xFF, 0x80};
    EXPECT_EQ(3, file.write(bytes, 3));
    EXPECT_EQ(0, file.write("", 0));
    EXPECT_EQ(-1, file.write(static_cast<const char*>(nullptr), 1));
    EXPECT_EQ(-1, file.write("abc", -1));
    EXPECT_EQ(1, file.close());
    EXPECT_EQ(std::string("\x00\xFF\x80", 3), contentOf("out"));

    // A write to a stream opened for reading fails and says so.
    ASSERT_EQ(1, file.open(path("out").c_str(), File::READ));
    EXPECT_EQ(-1, file.write("x", 1));
}

// The ten bytes count toward the size before they are flushed.
TEST_F(FileTest, SizeCountsBufferedOutput)
{
    File file;
    ASSERT_EQ(1, file.open(path("grow").c_str(), 34));
    EXPECT_EQ(0, file.getSize());
    ASSERT_EQ(10, file.write("0123456789", 10));
    EXPECT_EQ(10, file.getSize());
    ASSERT_EQ(1, file.flush());
    EXPECT_EQ(10, file.getSize());
}

// The 100 bytes are still buffered when truncate cuts to 10. If they reached the file after the
// cut it would grow back, so both the size right away and the content after close must be 10.
TEST_F(FileTest, TruncateCutsBufferedOutputToo)
{
    File file;
    ASSERT_EQ(1, file.open(path("cut").c_str(), 100));
    ASSERT_EQ(100, file.write(std::string(100, 'c').c_str(), 100)); // not yet flushed
    EXPECT_EQ(1, file.truncate(10));
    EXPECT_EQ(10, file.getSize());
    EXPECT_EQ(1, file.close());
    EXPECT_EQ(std::string(10, 'c'), contentOf("cut"));

    // truncate fails on a stream open only for reading and on a negative length.
    ASSERT_EQ(1, file.open(path("cut").c_str(), File::READ));
    EXPECT_EQ(0, file.truncate(0)); // not open for writing
    EXPECT_EQ(1, file.open(path("cut").c_str(), 100));
    EXPECT_EQ(0, file.truncate(-1));
}

// Widening each byte of an ASCII path names the same file, and openUtf8 with the narrow path opens
// it too, with a size of 7.
TEST_F(FileTest, WidePathOpensTheSameFile)
{
    create("ascii.xml", "content");
    const std::string narrow = path("ascii.xml");
    const std::wstring wide(narrow.begin(), narrow.end());
    File file;
    ASSERT_EQ(1, file.openWide(wide.c_str(), File::READ));
    char buffer[8] = {};
    EXPECT_EQ(7, file.read(buffer, 7));
    EXPECT_STREQ("content", buffer);
    ASSERT_EQ(1, file.openUtf8(narrow.c_str(), File::READ));
    EXPECT_EQ(7, file.getSize());
}

TEST_F(FileTest, WidePathThatDoesNotConvertOpensNothing)
{
    // In the C locale only ASCII converts: the open must not fall back on
    // the part of the name before the first character that does not.
    ScopedCtypeLocale locale("C");
    ASSERT_TRUE(locale.isSet());
    const std::string prefix = path("name");
    const std::wstring wide = std::wstring(prefix.begin(), prefix.end()) + L"\u00E9.log";
    File file;
    EXPECT_EQ(0, file.openWide(wide.c_str(), 34));
    EXPECT_EQ(0, file.openUtf8((prefix + "\xC3\xA9.log").c_str(), 34));
    std::string name = "unchanged";
    // The name conversions fail on the same input and leave their output string as it was, and no
    // file starting with "name" is created.
    EXPECT_EQ(0, File::widePathName(wide.c_str(), name));
    EXPECT_EQ(0, File::utf8PathName((prefix + "\xC3\xA9.log").c_str(), name));
    EXPECT_EQ("unchanged", name);
    EXPECT_FALSE(present("name"));
    EXPECT_FALSE(present("name\xC3\xA9.log"));
}

TEST_F(FileTest, WidePathLongerThan1023BytesIsRefused)
{
    // "./" steps make paths of any length that name the same file.
    create("f", "x");
    // steps is the length left after the folder, its slash and one byte for "f". Each "./" adds
    // two bytes, and an odd remainder is met by "/f" in place of "f". With a 20-byte start and a
    // length of 25, steps is 4, and two "./" plus "f" give 25.
    auto pathOfLength = [this](size_t length) {
        std::string text = m_folder.path() + "/";
        const size_t steps = length - text.size() - 1;
        for (size_t i = 0; i < steps / 2; ++i)
            text += "./";
        text += steps % 2 == 1 ? "/f" : "f";
        return std::wstring(text.begin(), text.end());
    };
    File file;
    ASSERT_EQ(1023u, pathOfLength(1023).size());
    EXPECT_EQ(1, file.openWide(pathOfLength(1023).c_str(), File::READ));
    // A 1023-byte path opens and a 1024-byte one does not, so 1023 is the longest wide path
    // accepted.
    EXPECT_EQ(0, file.openWide(pathOfLength(1024).c_str(), File::READ));
    EXPECT_EQ(0, file.openWide(pathOfLength(5000).c_str(), File::READ));
}

// Needs the C.UTF-8 locale and fails without it. The full name converts, returns 1 and is written
// to name. The same name cut one byte short returns 0 and leaves name as the previous call set it.
// Opening the cut-short name for writing creates neither that name nor "caf".
TEST_F(FileTest, Utf8PathOpensInAUtf8Locale)
{
    ScopedCtypeLocale locale("C.UTF-8");
    ASSERT_TRUE(locale.isSet());
    create("caf\xC3\xA9\xE4\xB8\xAD.xml", "utf8");
    File file;
    ASSERT_EQ(1, file.openUtf8(path("caf\xC3\xA9\xE4\xB8\xAD.xml").c_str(), File::READ));
    EXPECT_EQ(4, file.getSize());
    std::string name = "unchanged";
    EXPECT_EQ(1, File::utf8PathName(path("caf\xC3\xA9").c_str(), name));
    EXPECT_EQ(path("caf\xC3\xA9"), name);
    EXPECT_EQ(0, File::utf8PathName(path("caf\xC3").c_str(), name));
    EXPECT_EQ(path("caf\xC3\xA9"), name);
    EXPECT_EQ(0, file.openUtf8(path("caf\xC3").c_str(), 34)); // malformed: nothing opened or made
    EXPECT_FALSE(present("caf"));
    EXPECT_FALSE(present("caf\xC3"));
}
