/*
 * Tests Property, the key=value file behind IProperty. load appends the file's pairs to a list in
 * memory, getString and getInt answer from the first pair with a key, the setters change that pair
 * or append a new one, and save writes the whole list back through a whole-file replace. Each test
 * writes a file into a fresh temporary directory, builds a Property on it and checks either the
 * answers or the bytes on disk.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ForkedChild.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "core/KwNew.h"
#include "core/SafePointer.h"
#include "device/Property.h"

namespace
{
using Pairs = std::vector<std::pair<std::string, std::string>>;

class PropertyTest : public ::testing::Test
{
protected:
    // Without the directory, every path that file() gives would be unusable.
    void SetUp() override { ASSERT_FALSE(m_dir.path().empty()); }

    /// A property on the file, made as the system makes them.
    SafePointer<IProperty> property(const std::string& name = "test.ini") const
    {
        return SafePointer<IProperty>(new ("PropertyTest", __LINE__) Property(m_dir.file(name)));
    }

    /// The pairs that a property loaded from content answers for the keys.
    Pairs loaded(const std::string& content, const std::vector<std::string>& keys) const
    {
        // Rewrites test.ini on each call and loads it into a new property.
        writeBytes(m_dir.file("test.ini"), content);
        SafePointer<IProperty> file = property();
        EXPECT_TRUE(file->load());
        Pairs pairs;
        for (const std::string& key : keys) {
            // The placeholder stays when getString finds no key, so a missing key shows up in the
            // pairs.
            std::string value = "<missing>";
            file->getString(key, value);
            pairs.emplace_back(key, value);
        }
        return pairs;
    }

    ScopedTempDir m_dir;
};
} // namespace

TEST_F(PropertyTest, LoadSkipsCommentsAndLinesWithoutEqualsAndTrims)
{
    const std::string content = "# a comment\n\nalpha = one \r\nbeta=\nno equals here\ngamma=x=y";
    // The comment and the blank line are skipped, "alpha = one \r" trims to "one", "no equals
    // here" is dropped, and "gamma=x=y" splits at its first "=".
    EXPECT_EQ((Pairs{{"alpha", "one"}, {"beta", ""}, {"gamma", "x=y"}, {"# a comment", "<missing>"}}),
              loaded(content, {"alpha", "beta", "gamma", "# a comment"}));
}

TEST_F(PropertyTest, RepeatedKeysKeepEveryPairAndTheFirstCounts)
{
    writeBytes(m_dir.file("test.ini"), "A=1\nB=x\nA=2\n");
    SafePointer<IProperty> file = property();
    ASSERT_TRUE(file->load());
    std::string value;
    ASSERT_TRUE(file->getString("A", value));
    EXPECT_EQ("1", value);
    // Only the first A changes; A=2 keeps its place, and C is appended at the end.
    file->setString("A", "3");
    file->setString("C", "new");
    ASSERT_TRUE(file->save());
    EXPECT_EQ("A=3\nB=x\nA=2\nC=new\n", readBytes(m_dir.file("test.ini")));
}

TEST_F(PropertyTest, AnEmptyKeyIsFoundButNeverWritten)
{
    // The "=v" pair loads and is found under the empty key, but save leaves it out.
    writeBytes(m_dir.file("test.ini"), "=v\nk=1\n");
    SafePointer<IProperty> file = property();
    ASSERT_TRUE(file->load());
    std::string value;
    ASSERT_TRUE(file->getString("", value));
    EXPECT_EQ("v", value);
    ASSERT_TRUE(file->save());
    EXPECT_EQ("k=1\n", readBytes(m_dir.file("test.ini")));
}

TEST_F(PropertyTest, GetIntTakesTheLeadingNumberAndFailsOnlyForAMissingKey)
{
    writeBytes(m_dir.file("test.ini"), "a=12ab\nb=abc\nc=-7\nd=\n");
    SafePointer<IProperty> file = property();
    ASSERT_TRUE(file->load());
    const struct
    {
        const char* key;
        bool found;
        int value;
    } cases[] = {{"a", true, 12}, {"b", true, 0}, {"c", true, -7}, {"d", true, 0}, {"e", false, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        int value = 99;
        EXPECT_EQ(c.found, file->getInt(c.key, value));
        EXPECT_EQ(c.value, value);
    }
    std::string text = "untouched";
    EXPECT_FALSE(file->getString("e", text));
    EXPECT_EQ("untouched", text);
}

TEST_F(PropertyTest, SetIntWritesTheDecimalText)
{
    SafePointer<IProperty> file = property();
    // The second setInt of n replaces -42 in its first position; m comes after it.
    file->setInt("n", -42);
    file->setInt("m", 0);
    file->setInt("n", 2147483647);
    ASSERT_TRUE(file->save());
    EXPECT_EQ("n=2147483647\nm=0\n", readBytes(m_dir.file("test.ini")));
}

TEST_F(PropertyTest, LinesAreReadInPiecesOf255Bytes)
{
    // The value is cut at the 255th byte of the line; the rest of the line
    // is a piece of its own, dropped unless it holds "=".
    const std::string longValue(300, 'v');
    // A piece is 255 bytes, and "key=" takes 4 of them, so the value keeps 251 v's; the other 49
    // v's form a piece without "=" and are dropped.
    const std::string cut = std::string("key=") + longValue.substr(0, 255 - 4);
    EXPECT_EQ((Pairs{{"key", cut.substr(4)}, {"next", "1"}}),
              loaded("key=" + longValue + "\nnext=1\n", {"key", "next"}));

    // 4 + 251 bytes fill the first piece exactly, so "tail=end" starts the next piece and, because
    // it holds "=", loads as a pair of its own.
    const std::string withEquals = "key=" + std::string(251, 'v') + "tail=end\n";
    EXPECT_EQ((Pairs{{"key", std::string(251, 'v')}, {"tail", "end"}}), loaded(withEquals, {"key", "tail"}));
}

TEST_F(PropertyTest, LoadAppendsAndAMissingFileFails)
{
    SafePointer<IProperty> missing = property("missing.ini");
    EXPECT_FALSE(missing->load());

    writeBytes(m_dir.file("test.ini"), "k=1\n");
    SafePointer<IProperty> file = property();
    ASSERT_TRUE(file->load());
    // The second load appends the same pair again, so save writes k=1 twice.
    ASSERT_TRUE(file->load());
    ASSERT_TRUE(file->save());
    EXPECT_EQ("k=1\nk=1\n", readBytes(m_dir.file("test.ini")));
}

TEST_F(PropertyTest, SavingAnEmptyListMakesAnEmptyFile)
{
    SafePointer<IProperty> file = property("new.ini");
    ASSERT_TRUE(file->save());
    EXPECT_TRUE(fileExists(m_dir.file("new.ini")));
    EXPECT_EQ("", readBytes(m_dir.file("new.ini")));
    // The folder "missing" does not exist, so save fails.
    SafePointer<IProperty> nowhere = property("missing/new.ini");
    EXPECT_FALSE(nowhere->save());
}

TEST_F(PropertyTest, SaveReplacesTheFileWholeOrNotAtAll)
{
    const std::string path = m_dir.file("test.ini");
    const std::string old = "old=" + std::string(100, 'o') + "\n";
    writeBytes(path, old);

    // A reader that opened the file before the save still reads all of it.
    std::unique_ptr<FILE, decltype(&fclose)> reader(fopen(path.c_str(), "r"), &fclose);
    ASSERT_TRUE(reader);
    SafePointer<IProperty> file = property();
    file->setString("new", "1");
    ASSERT_TRUE(file->save());
    char buffer[256] = {};
    // The stream opened before the save still reads all 105 old bytes (4 + 100 + 1): the rename
    // put a new file in place and left the old one open behind the stream.
    EXPECT_EQ(old.size(), fread(buffer, 1, sizeof buffer - 1, reader.get()));
    EXPECT_EQ("new=1\n", readBytes(path));

    // A write that the file system refuses half-way (a full disk) leaves
    // the old file, here under a limit on the size of files written.
    writeBytes(path, old);
    // In a child process, SIGXFSZ is ignored, so a write past the 16-byte limit fails with an
    // error instead of ending the process; the pair "large=" plus 200 bytes passes that limit.
    Child writer([this](const Channel&) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        SafePointer<IProperty> large = property();
        large->setString("large", std::string(200, 'x'));
        return large->save() ? 1 : 0;
    });
    // 0 means that save reported the failure.
    EXPECT_EQ(0, writer.finish());
    EXPECT_EQ(old, readBytes(path));
    // Only test.ini remains, so no temporary file was left behind.
    EXPECT_EQ(std::set<std::string>{"test.ini"}, listDirectory(m_dir.path()));
}
