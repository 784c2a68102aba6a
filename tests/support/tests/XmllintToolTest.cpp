/*
 * Checks readWithXmllint on files written to a temporary folder. A well-formed file, gb2312
 * included, yields the XPath string in UTF-8 with references decoded. Malformed or non-UTF-8 files
 * report failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "XmllintTool.h"

TEST(XmllintToolTest, ReadsAValueOfAGoodFileAndRefusesAMalformedOne)
{
    const struct
    {
        const char* what;
        std::string file;
        bool ok;
        std::string out;
    } cases[] = {
        {"a good file", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a><b v=\"x&amp;\xD6\xD0\"/></a>", true,
         "x&\xE4\xB8\xAD"},
        {"a good file without the value", "<a><c/></a>", true, ""},
        {"a reference without its ';'", "<a><b v=\"&#x4E2D\"/></a>", false, ""},
        {"an element left open", "<a><b v=\"1\"/>", false, ""},
        {"bytes that are not UTF-8", "<a><b v=\"\xD6\xD0\"/></a>", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so no case reads a file left by another.
        ScopedTempDir folder;
        const std::string path = folder.file("file.xml");
        writeBytes(path, c.file);
        // With no b element the string() value is empty, yet the run still succeeds, as the second
        // case expects.
        const XmllintRun run = readWithXmllint(path, "/a/b/@v");
        EXPECT_EQ(c.ok, run.ok);
        // Output is compared only for files read successfully; the empty out listed for the
        // failing cases is never checked.
        if (c.ok) {
            EXPECT_EQ(c.out, run.out);
        }
    }
}
