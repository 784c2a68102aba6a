/*
 * Checks readStrictXml and strictXmlDifference against small literal files. Each reading is
 * rendered by outline as one line per element, so a whole reading is compared as one string. The
 * tests cover decoding by the file's charset and refusing malformed or DOCTYPE documents. They
 * also cover the differences the comparison forgives and the message it gives for every other
 * difference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StrictXmlReader.h"

namespace
{
// Renders each attribute as " name=[value]" with unprintable bytes escaped, keeping the reading's
// order so that namespace declarations leading shows in the string.
std::string attributesOf(const StrictXmlElement& element)
{
    std::string out;
    for (const StrictXmlAttribute& attribute : element.attributes)
        out += " " + attribute.name + "=[" + escapedForMessage(attribute.value) + "]";
    return out;
}

// Renders each character data child as " text@N=[...]" or " cdata@N=[...]", N being how many child
// elements stand before it, so a text's place among the children is part of the string.
std::string characterDataOf(const StrictXmlElement& element)
{
    std::string out;
    for (const StrictXmlCharacterData& data : element.characterData)
        out += std::string(data.cdata ? " cdata" : " text") + "@" + std::to_string(data.elementsBefore) + "=[" +
               escapedForMessage(data.text) + "]";
    return out;
}

/// Each element on a line: depth, tag, attributes, character data.
std::string outline(const StrictXmlReading& reading)
{
    std::string out;
    for (const StrictXmlElement& element : reading.elements)
        out += std::to_string(element.depth) + " <" + element.tag + ">" + attributesOf(element) + " |" +
               characterDataOf(element) + "\n";
    return out;
}
} // namespace

TEST(StrictXmlReaderTest, ReadsEveryElementInDocumentOrder)
{
    // Though written after name, xmlns:k is expected first, as namespace declarations lead; the
    // comment leaves no item of its own, and the CDATA section after it stays apart from the text
    // before it.
    const std::string file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<Configure name=\"root\" xmlns:k=\"urn:k\">\n"
                             "\t<Configure name=\"a\" value=\"x&amp;y&#x4E2D;&lt;\"/>\n"
                             "\ttail<!-- a comment --><![CDATA[<raw> &amp;]]>\n"
                             "\t<k:item k:v=\"1&#9;2\r\n3\">\xE4\xB8\xAD<b/></k:item>\n"
                             "</Configure>\n";
    const StrictXmlReading reading = readStrictXml(file);
    // ASSERT stops the test here, so the outline of a failed reading is not compared as well.
    ASSERT_TRUE(reading.whole) << reading.failure;
    EXPECT_EQ("", reading.failure);
    // References decoded to UTF-8; TAB by reference kept, raw CR LF read as a space.
    EXPECT_EQ("0 <Configure> xmlns:k=[urn:k] name=[root] | text@0=[\\x0A\\x09] text@1=[\\x0A\\x09tail]"
              " cdata@1=[<raw> &amp;] text@1=[\\x0A\\x09] text@2=[\\x0A]\n"
              "1 <Configure> name=[a] value=[x&y\\xE4\\xB8\\xAD<] |\n"
              "1 <k:item> k:v=[1\\x092 3] | text@0=[\\xE4\\xB8\\xAD]\n"
              "2 <b> |\n",
              outline(reading));
}

// Every reading must come out in UTF-8: in the gb2312 case the declared-charset bytes and the
// reference &#x4E2D; yield the same three bytes, and each single ISO-8859-1 byte becomes a
// two-byte sequence.
TEST(StrictXmlReaderTest, DecodesByTheFilesOwnCharset)
{
    const struct
    {
        const char* what;
        // A std::string, so the UTF-16LE case, built with an explicit length of 10, keeps its NUL
        // bytes instead of ending at the first one.
        std::string file;
        std::string outline;
    } cases[] = {
        {"gb2312 declared", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a v=\"\xD6\xD0&#x4E2D;\">\xCE\xC4</a>",
         "0 <a> v=[\\xE4\\xB8\\xAD\\xE4\\xB8\\xAD] | text@0=[\\xE6\\x96\\x87]\n"},
        {"iso-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9\">\xFF</a>",
         "0 <a> v=[\\xC3\\xA9] | text@0=[\\xC3\\xBF]\n"},
        {"UTF-8 byte-order mark, no declaration", "\xEF\xBB\xBF<a v=\"\xC3\xA9\"/>", "0 <a> v=[\\xC3\\xA9] |\n"},
        {"UTF-8 byte-order mark, utf8 declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf8\"?><a v=\"\xC3\xA9\"/>",
         "0 <a> v=[\\xC3\\xA9] |\n"},
        {"UTF-16LE byte-order mark", std::string("\xFF\xFE<\0a\0/\0>\0", 10), "0 <a> |\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StrictXmlReading reading = readStrictXml(c.file);
        EXPECT_TRUE(reading.whole) << reading.failure;
        EXPECT_EQ(c.outline, outline(reading));
    }
}

TEST(StrictXmlReaderTest, RefusesWhatXmlDoesNotAllowAndDocumentsWithADoctype)
{
    // The byte-order mark case is refused although its declared charset could decode the bytes,
    // because a UTF-8 mark contradicts any other declared charset.
    const struct
    {
        const char* what;
        std::string file;
    } cases[] = {
        {"a reference without its ';'", "<a b=\"&#x4E2D\"/>"},
        {"a reference to 0", "<a>&#0;</a>"},
        {"a reference to a surrogate", "<a b=\"&#xD800;\"/>"},
        {"an element left open", "<a><b></a>"},
        {"an attribute given twice", "<a b=\"1\" b=\"2\"/>"},
        {"bytes that are not UTF-8 in a UTF-8 text", "<a>\xD6\xD0</a>"},
        {"bytes that are not gb2312 in a gb2312 text", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\xD6</a>"},
        {"a reference in the declaration", "<?xml version=\"1.0\" encoding=\"&#x75;tf-8\"?><a/>"},
        {"a control character", "<a>\x01</a>"},
        {"a prefix without its namespace", "<k:a/>"},
        {"an empty text", ""},
        {"UTF-8's byte-order mark before a gb2312 declaration",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\xD6\xD0</a>"},
        {"a DOCTYPE", "<!DOCTYPE a><a/>"},
        {"a DOCTYPE with an internal subset", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StrictXmlReading reading = readStrictXml(c.file);
        // Every case must fail, leave a non-empty failure, and differ even from itself, since a
        // reading that is not whole differs from every other.
        EXPECT_FALSE(reading.whole);
        EXPECT_NE("", reading.failure);
        EXPECT_NE("", strictXmlDifference(reading, reading));
    }
}

TEST(StrictXmlReaderTest, ComparesAsTheXmlLayerMayDifferWithoutFault)
{
    const struct
    {
        const char* what;
        std::string expected;
        std::string actual;
    } cases[] = {
        {"the same file", "<a b=\"1\">x<c/></a>", "<a b=\"1\">x<c/></a>"},
        {"white space condensed in a text", "<a>\n  x \t\r\n y  </a>", "<a>x y</a>"},
        {"blank text left out", "<a>\n\t<b/>\n\t<c/>\n</a>", "<a><b/><c/></a>"},
        {"runs around a comment, each trimmed", "<a> x <!--c--> y </a>", "<a>x<!--c-->y</a>"},
        {"runs around a comment, joined", "<a>x<!--c-->y</a>", "<a>x y</a>"},
        {"a blank run between runs left out", "<a>x<!--c-->  <?p?>y</a>", "<a>x y</a>"},
        {"a raw TAB in a value printed by reference", "<a b=\"1\t2\"/>", "<a b=\"1&#x09;2\"/>"},
        {"raw LF and CR in a value printed by reference", "<a b=\"1\n2\r3\"/>", "<a b=\"1&#x0A;2&#x0D;3\"/>"},
        {"the same characters in another charset", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a b=\"\xD6\xD0\"/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a b=\"&#x4E2D;\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Worked: in "a blank run between runs left out", the runs "x", "  " and "y" become "x"
        // and "y" once the blank one drops, and these join with one space into "x y", matching the
        // actual file.
        EXPECT_EQ("", strictXmlDifference(readStrictXml(c.expected), readStrictXml(c.actual)));
    }
}

TEST(StrictXmlReaderTest, ReportsEveryOtherDifference)
{
    // The value cases show that only TAB, LF and CR count as a space: a space standing for another
    // character, or a dropped space, still differs, and so does another attribute order.
    const struct
    {
        const char* what;
        std::string expected;
        std::string actual;
        const char* said; ///< a piece of the description
    } cases[] = {
        {"another value", "<a b=\"1\"/>", "<a b=\"2\"/>", "expected b=\"1\", got b=\"2\""},
        {"a value with a space for a character", "<a b=\"1&#x4E2D;2\"/>", "<a b=\"1 2\"/>", "attribute 1"},
        {"a value's space dropped", "<a b=\"1 2\"/>", "<a b=\"12\"/>", "attribute 1"},
        {"attributes in another order", "<a b=\"1\" c=\"2\"/>", "<a c=\"2\" b=\"1\"/>", "attribute 1"},
        {"an attribute missing", "<a b=\"1\" c=\"2\"/>", "<a b=\"1\"/>", "got none"},
        {"an attribute more", "<a b=\"1\"/>", "<a b=\"1\" c=\"2\"/>", "expected none"},
        {"another tag", "<a><b/></a>", "<a><c/></a>", "expected <b>"},
        {"another nesting", "<a><b/><c/></a>", "<a><b><c/></b></a>", "depth"},
        {"an element missing", "<a><b/><c/></a>", "<a><b/></a>", "<c> is missing"},
        {"an element more", "<a><b/></a>", "<a><b/><c/></a>", "<c> is more"},
        {"a space inside a word", "<a>xy</a>", "<a>x y</a>", "text \"xy\""},
        {"another text", "<a>x</a>", "<a>z</a>", "text \"x\""},
        {"a text missing", "<a>x</a>", "<a/>", "got none"},
        {"a text moved past a child", "<a>x<b/></a>", "<a><b/>x</a>", "after 0 child elements"},
        {"white space in a CDATA section", "<a><![CDATA[ x ]]></a>", "<a><![CDATA[x]]></a>", "CDATA"},
        {"a CDATA section for a text", "<a><![CDATA[x]]></a>", "<a>x</a>", "CDATA \"x\""},
        {"an empty CDATA section dropped", "<a><![CDATA[]]></a>", "<a/>", "got none"},
        {"a file not read whole", "<a/>", "<a>", "not read whole"},
        {"an expectation not read whole", "<a>", "<a/>", "expected text was not read whole"},
    };
    // An empty CDATA section is still a character data item, so dropping it is reported as "got
    // none", unlike blank text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two cases tell the sides apart: an actual reading that is not whole is reported
        // as such, while a failed expectation is named as the expected text.
        const std::string difference = strictXmlDifference(readStrictXml(c.expected), readStrictXml(c.actual));
        // Only a substring is required, so each case pins the key words of its message rather than
        // the full wording.
        EXPECT_NE(std::string::npos, difference.find(c.said)) << difference;
    }
}
