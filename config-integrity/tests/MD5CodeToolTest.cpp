/*
 * Tests of MD5CodeTool's file and string digests and its pair and quad list checks, run against
 * fixed files. The fixture writes "abc" and an empty file into a scoped temporary folder and
 * offers a third path that is never created. Each test builds records for those paths and checks
 * the return value (1 for pass, 0 for fail) and what happens to the caller's report string. A
 * matching list leaves the report alone. A pair list overwrites it with its last failure, while a
 * quad list appends the paths that differ.
 */
#include "MD5CodeTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScopedTempDir.h"
#include "TestFiles.h"

namespace
{
// Digests of "abc" and of no bytes, in the upper-case hex that the tool returns.
const std::string ABC_DIGEST = "900150983CD24FB0D6963F7D28E17F72";
const std::string EMPTY_DIGEST = "D41D8CD98F00B204E9800998ECF8427E";
// The report starts as this text, so a test can tell whether a call left the report, replaced it
// or appended to it.
const std::string CALLER_TEXT = "caller's text;";

StringPair pair(const std::string& path, const std::string& digest)
{
    StringPair record;
    record.setFirst(path);
    record.setSecond(digest);
    return record;
}

// The quad check reads the third field as the path and the fourth as the expected digest; the
// first two fields stay fixed.
StringQuad quad(const std::string& path, const std::string& digest)
{
    return StringQuad("first", "second", path, digest);
}

// Files abc (holding "abc"), empty (holding nothing) and a missing path.
class MD5CodeToolTest : public ::testing::Test
{
protected:
    // The files are written before each test; missing() is never created, so any open of it fails.
    MD5CodeToolTest()
    {
        writeBytes(m_folder.file("abc"), "abc");
        writeBytes(m_folder.file("empty"), "");
    }

    std::string abc() const { return m_folder.file("abc"); }
    std::string empty() const { return m_folder.file("empty"); }
    std::string missing() const { return m_folder.file("missing"); }

    ScopedTempDir m_folder;
    MD5CodeTool m_tool;
};

TEST_F(MD5CodeToolTest, FileDigestIsUpperCaseHexAndAMissingFileLeavesTheOutput)
{
    std::string digest = "old";
    EXPECT_EQ(1, m_tool.getFileMD5Code(abc(), digest));
    EXPECT_EQ(ABC_DIGEST, digest);
    EXPECT_EQ(1, m_tool.getFileMD5Code(empty(), digest));
    EXPECT_EQ(EMPTY_DIGEST, digest);
    // The previous call overwrote digest, so it is set again to show that a failed open leaves it
    // unchanged.
    digest = "old";
    EXPECT_EQ(0, m_tool.getFileMD5Code(missing(), digest));
    EXPECT_EQ("old", digest);
}

TEST_F(MD5CodeToolTest, StringDigestTakesTheFirstBytes)
{
    EXPECT_EQ(ABC_DIGEST, m_tool.getStringMD5Code("abcdef", 3));
    EXPECT_EQ(EMPTY_DIGEST, m_tool.getStringMD5Code("abc", 0));
    // A length past the string's end still hashes only "abc".
    EXPECT_EQ(ABC_DIGEST, m_tool.getStringMD5Code("abc", 99));
}

TEST_F(MD5CodeToolTest, EmptyOrMatchingListsPassAndLeaveTheReport)
{
    std::string report = CALLER_TEXT;
    EXPECT_EQ(1, m_tool.checkPairList({}, report));
    EXPECT_EQ(1, m_tool.checkQuadList({}, report));
    EXPECT_EQ(1, m_tool.checkPairList({pair(abc(), ABC_DIGEST), pair(empty(), EMPTY_DIGEST)}, report));
    EXPECT_EQ(1, m_tool.checkQuadList({quad(abc(), ABC_DIGEST), quad(empty(), EMPTY_DIGEST)}, report));
    EXPECT_EQ(CALLER_TEXT, report);
}

TEST_F(MD5CodeToolTest, PairListReportHoldsTheLastFailureOnly)
{
    std::string report = CALLER_TEXT;
    EXPECT_EQ(0, m_tool.checkPairList({pair(abc(), "X"), pair(empty(), "Y")}, report));
    // Only the last failure remains: the abc mismatch is overwritten by the empty file's line,
    // which has the form path, "  MD5Code: ", actual, " != ", expected, CRLF.
    EXPECT_EQ(empty() + "  MD5Code: " + EMPTY_DIGEST + " != Y\r\n", report);

    // Lower case never matches.
    std::string lower = ABC_DIGEST;
    for (char& c : lower)
        c = static_cast<char>(tolower(c));
    report = CALLER_TEXT;
    EXPECT_EQ(0, m_tool.checkPairList({pair(abc(), lower)}, report));
    EXPECT_EQ(abc() + "  MD5Code: " + ABC_DIGEST + " != " + lower + "\r\n", report);
}

TEST_F(MD5CodeToolTest, PairListUnreadableFileComparesItsEmptyDigest)
{
    std::string report = CALLER_TEXT;
    EXPECT_EQ(0, m_tool.checkPairList({pair(missing(), ABC_DIGEST)}, report));
    // An unreadable file's digest is empty, so nothing stands before "!=".
    EXPECT_EQ(missing() + "  MD5Code:  != " + ABC_DIGEST + "\r\n", report);
    report = CALLER_TEXT;
    // Even an empty expected digest fails for a missing file, and the report then says the open
    // failed.
    EXPECT_EQ(0, m_tool.checkPairList({pair(missing(), "")}, report));
    EXPECT_EQ(missing() + "  Open failed! \r\n", report);
}

TEST_F(MD5CodeToolTest, QuadListAppendsThePathsThatDiffer)
{
    std::string report = CALLER_TEXT;
    EXPECT_EQ(0, m_tool.checkQuadList({quad(abc(), "X"), quad(empty(), EMPTY_DIGEST), quad(empty(), "Z")}, report));
    // The matching quad appends nothing, and each differing entry appends its path followed by
    // seven spaces.
    EXPECT_EQ(CALLER_TEXT + abc() + "       " + empty() + "       ", report);
}

TEST_F(MD5CodeToolTest, QuadListOpenFailureReplacesWhatCameBefore)
{
    std::string report = CALLER_TEXT;
    EXPECT_EQ(0, m_tool.checkQuadList({quad(abc(), "X"), quad(missing(), ABC_DIGEST), quad(empty(), "Z")}, report));
    // The open failure wipes the caller's text and the abc entry appended before it; the missing
    // path and later mismatches are then appended.
    EXPECT_EQ(missing() + "  Open failed! \r\n" + missing() + "       " + empty() + "       ", report);
}

TEST(StringQuadTest, EqualityComparesEveryField)
{
    EXPECT_TRUE(StringQuad() == StringQuad());
    EXPECT_TRUE(StringQuad("a", "b", "c", "d") == StringQuad("a", "b", "c", "d"));
    EXPECT_FALSE(StringQuad("a", "b", "c", "d") == StringQuad("a", "b", "c", "e"));
    EXPECT_FALSE(StringQuad("a", "b", "c", "d") == StringQuad("x", "b", "c", "d"));
    StringQuad copy;
    copy = StringQuad("a", "b", "c", "d");
    EXPECT_EQ("c", copy.getThird());
    copy.setFourth("z");
    EXPECT_EQ("z", copy.getFourth());
}
} // namespace
