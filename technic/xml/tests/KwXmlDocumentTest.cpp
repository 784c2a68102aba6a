#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "Eventually.h"
#include "ForkedChild.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "io/FileLock.h"
#include "xml/KwXmlDocument.h"

namespace
{
// The call-site lines of this build's copy of the XML library.
struct Lines
{
    int loadStream;
    int loadBuffer;
    int saveStream;
};
constexpr Lines LINES = KwVariant::legacyXmlLibrary ? Lines{978, 1030, 1115}
                        : KwVariant::namedXmlLibrary ? Lines{986, 1039, 1214}
                                                     : Lines{982, 1034, 1206};

const char* const CONFIG = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
                           "<Configure name=\"HardwareConfig\">\n"
                           "<Configure name=\"QAR540\" id=\"7\"><ConfigItem path=\"/mnt/mtd\" /></Configure>\n"
                           "</Configure>\n";

/// Whether a process is waiting for a POSIX lock on the file: the kernel's
/// lock table (/proc/locks) marks such a waiter "->".
bool waitsForLock(const std::string& file)
{
    struct stat status{};
    if (stat(file.c_str(), &status) != 0)
        return false;
    const std::string inode = ":" + std::to_string(status.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        if (line.find(" -> POSIX ") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    }
    return false;
}

std::string printed(const KwXmlDocument& document)
{
    std::string text;
    EXPECT_EQ(1, document.PrintToString(text));
    return text;
}

TEST(KwXmlDocumentTest, DetectsTheEncodingOfEachDetectingParse)
{
    struct Step
    {
        const char* text;
        TiXmlEncoding argument;
        int detected;
    };
    const int OTHER = KwXmlDocument::DETECTED_OTHER;
    const int UTF8 = KwXmlDocument::DETECTED_UTF8;
    const int NONE = KwXmlDocument::DETECTED_NONE;
    const TiXmlEncoding DETECT = TIXML_ENCODING_UNKNOWN;
    const Step steps[] = {
        {"<?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", DETECT, OTHER},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" ?><a/>", DETECT, UTF8},
        // What was detected goes with the content it was detected in: a
        // load with a fixed encoding detects nothing, whatever the text declares.
        {"<?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", TIXML_ENCODING_UTF8, NONE},
        {"<?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", DETECT, OTHER},
        {"<?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", TIXML_ENCODING_LEGACY, NONE},
        {"<?xml version=\"1.0\" encoding=\"utf-8\" ?><a/>", DETECT, UTF8},
        {"<a/>", DETECT, NONE},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><a/>", DETECT, UTF8},
        {"<?xml version=\"1.0\" encoding=\"big5\" ?><a/>", DETECT, OTHER},
        {"<?xml version=\"1.0\" encoding=\"utf8\" ?><a/>", DETECT, UTF8},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\" ?><a/>", DETECT, OTHER},
        {"<?xml version=\"1.0\" ?><a/>", DETECT, UTF8},
        {"<!-- first --><?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", DETECT, OTHER},
        // A UTF-8 byte-order mark counts as UTF-8; the declaration is then not read.
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", DETECT, UTF8},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?><a/>", DETECT, OTHER},
        {"<a/>", TIXML_ENCODING_UTF8, NONE},
    };
    KwXmlDocument document;
    EXPECT_EQ(NONE, document.GetEncoding());
    for (const Step& step : steps) {
        EXPECT_TRUE(document.LoadMem(step.text, step.argument)) << step.text;
        EXPECT_EQ(step.detected, document.GetEncoding()) << step.text;
    }
    // A parse appended to the content with a fixed encoding keeps it.
    ASSERT_TRUE(document.LoadMem("<?xml version=\"1.0\" encoding=\"gb2312\" ?><a/>", DETECT));
    document.Parse("<b/>", nullptr, TIXML_ENCODING_UTF8);
    EXPECT_EQ(OTHER, document.GetEncoding());
    document.Clear();
    EXPECT_EQ(NONE, document.GetEncoding());
}

TEST(KwXmlDocumentTest, PrintsWithOneTabPerLevel)
{
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>"
                                 "<Configure name=\"a\"><ConfigItem k=\"1\" v=\"x y\"/><Configure name=\"b\">"
                                 "<!-- note --><ConfigItem/></Configure><Configure name=\"t\">text</Configure>"
                                 "</Configure>"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n"
              "<Configure name=\"a\">\n"
              "\t<ConfigItem k=\"1\" v=\"x y\" />\n"
              "\t<Configure name=\"b\">\n"
              "\t\t<!-- note -->\n"
              "\t\t<ConfigItem />\n"
              "\t</Configure>\n"
              "\t<Configure name=\"t\">text</Configure>\n"
              "</Configure>\n",
              printed(document));
}

TEST(KwXmlDocumentTest, EmptyTextFailsAndLeavesNoChildren)
{
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem(CONFIG));
    EXPECT_FALSE(document.LoadMem(""));
    EXPECT_STREQ("Error document empty.", document.ErrorDesc());
    EXPECT_EQ(nullptr, document.FirstChild());
}

TEST(KwXmlDocumentTest, ParseReplacesTheContent)
{
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem("<a/>"));
    ASSERT_TRUE(document.LoadMem("<b/>"));
    EXPECT_EQ("<b />\n", printed(document));
}

TEST(KwXmlDocumentTest, CrLfAndLoneCrEndLinesLikeLf)
{
    KwXmlDocument unix;
    ASSERT_TRUE(unix.LoadMem("<a>\n<b t=\"1\n2\">x\ny</b>\n</a>\n"));
    for (const char* text : {"<a>\r\n<b t=\"1\r\n2\">x\r\ny</b>\r\n</a>\r\n", "<a>\r<b t=\"1\r2\">x\ry</b>\r</a>\r"}) {
        KwXmlDocument other;
        ASSERT_TRUE(other.LoadMem(text));
        EXPECT_EQ(printed(unix), printed(other));
    }
    EXPECT_EQ(std::string("a\nb\nc\nd", 7) + std::string(KwXmlDocument::PARSE_PADDING, '\0'),
              KwXmlDocument::parseCopy("a\r\nb\rc\nd", 8));
}

TEST(KwXmlDocumentTest, SetEncodingKeepsTheRestOfTheDeclarationAndItsPlace)
{
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem("<!--c--><?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?><a/>"));
    TiXmlDeclaration* declaration = document.FirstChild()->NextSibling()->ToDeclaration();
    ASSERT_NE(nullptr, declaration);
    KwXmlDocument::SetEncoding(*declaration, "utf-8");
    EXPECT_EQ("<!--c-->\n<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n<a />\n", printed(document));
}

// depth elements "a", each inside the one before, with inner in the deepest.
std::string nested(int depth, const std::string& inner = "")
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

std::string repeated(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(KwXmlDocumentTest, NestingDeeperThanTheBoundFailsBeforeTheLibraryParses)
{
    const int bound = KwXmlDocument::MAX_NESTING;
    const std::string UTF8_DECLARATION = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
    const std::vector<TiXmlEncoding> ANY = {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY};
    // Each text is well-formed as the library reads it with the encodings
    // given: a failure is the refusal.
    const struct
    {
        const char* name;
        std::string text;
        std::vector<TiXmlEncoding> encodings;
        bool parses;
    } cases[] = {
        {"at the bound", nested(bound), ANY, true},
        {"one deeper", nested(bound + 1), ANY, false},
        {"an empty element one deeper", nested(bound, "<b />"), ANY, false},
        {"many siblings", "<r>" + repeated("<ConfigItem k=\"v\" /><a><b /></a>", 5000) + "</r>", ANY, true},
        {"about 37,000 levels", nested(37000), ANY, false},
        {"markup in a comment, a CDATA section, a value, an unknown node",
         "<r><!--" + nested(1000) + "--><![CDATA[" + nested(1000) + "]]><i v=\"" + nested(1000) +
             "\" /><!DOCTYPE " + repeated("<a", 1000) + "></r>",
         ANY, true},
        // A UTF-8 lead byte takes the quote after it into the value: the
        // elements that seem to lie inside the next value are the content.
        {"a quote stepped over in UTF-8", UTF8_DECLARATION + "<r v=\"\xE7\"><b w=\">" + nested(1000) + "</r>",
         {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8}, false},
        // An entity reaches as far as the next ';', over a quote.
        {"a quote stepped over by an entity", "<r v=\"&#x\"x1;\">" + nested(1000) + "</r>", ANY, false},
    };
    for (const auto& c : cases) {
        for (TiXmlEncoding encoding : c.encodings) {
            KwXmlDocument document;
            EXPECT_EQ(c.parses, document.LoadMem(c.text.c_str(), encoding)) << c.name << ", encoding " << encoding;
            if (!c.parses) {
                EXPECT_EQ(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, document.ErrorId()) << c.name;
                EXPECT_EQ(nullptr, document.FirstChild()) << c.name;
            }
        }
    }
    // The reported text: 40,000 elements never closed, 120 KB.
    KwXmlDocument document;
    EXPECT_FALSE(document.LoadMem(repeated("<a>", 40000).c_str()));
    EXPECT_EQ(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, document.ErrorId());
}

// A text placed so that its last byte is the last one before a page that
// cannot be read: any read past it ends the process.
class GuardedText
{
public:
    explicit GuardedText(const std::string& bytes)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_nSize = 2 * page;
        void* mapping = mmap(nullptr, m_nSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_pMapping = static_cast<char*>(mapping);
        mprotect(m_pMapping + page, page, PROT_NONE);
        m_pText = m_pMapping + page - bytes.size();
        memcpy(m_pText, bytes.data(), bytes.size());
    }
    ~GuardedText() { munmap(m_pMapping, m_nSize); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    const char* text() const { return m_pText; }

private:
    char* m_pMapping;
    size_t m_nSize;
    char* m_pText;
};

// Texts that end inside a multi-byte sequence: the library steps over the
// whole sequence, past the terminating NUL.
const char* const TRUNCATED[] = {"<a>\xE4", "<a b=\"\xE4", "<a>x\xF0\x9F", "<a b='x\xF0", "<a><b>\xC3"};

TEST(KwXmlDocumentTest, TextEndingInsideAMultiByteSequenceIsNotReadPast)
{
    for (const char* text : TRUNCATED) {
        const std::string copy = KwXmlDocument::parseCopy(text, strlen(text));
        GuardedText guarded(copy);
        KwXmlDocument document;
        document.Parse(guarded.text(), nullptr, TIXML_ENCODING_UTF8);
        EXPECT_TRUE(document.Error()) << text;
        EXPECT_FALSE(document.LoadMem(text, TIXML_ENCODING_UTF8)) << text;
    }
}

TEST(KwXmlDocumentDeathTest, TheLibraryAloneReadsPastSuchATextsEnd)
{
    // Shows that the padding above is what keeps the parse in bounds.
    for (const char* text : {TRUNCATED[0], TRUNCATED[1]}) {
        EXPECT_DEATH(
            {
                GuardedText guarded(std::string(text, strlen(text) + 1));
                TiXmlDocument document;
                document.Parse(guarded.text(), nullptr, TIXML_ENCODING_UTF8);
            },
            "")
            << text;
    }
}

// The line that a file-lock failure text names for the "tinyxml" call site,
// or -1 when the call does not fail so.
int lockErrorLine(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        int line = -1;
        char source[16] = {};
        const char* site = strstr(error.what(), "lock at line ");
        if (site != nullptr && sscanf(site, "lock at line %d of %15s", &line, source) == 2 &&
            strcmp(source, "tinyxml") == 0)
            return line;
    }
    return -1;
}

class KwXmlDocumentFileTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return m_dir.file(name); }

    ScopedTempDir m_dir;
};

TEST_F(KwXmlDocumentFileTest, LoadOfAMissingPathPrintsAndFails)
{
    const std::string missing = path("missing.xml");
    KwXmlDocument document;
    CapturedOutput captured;
    EXPECT_FALSE(document.LoadFile(missing.c_str()));
    EXPECT_EQ("TiXmlFOpen(" + missing + ") is NULL\n", captured.text());
    EXPECT_STREQ("Failed to open file", document.ErrorDesc());
    // The document mutex was released: a second load does not wait for it.
    writeBytes(path("good.xml"), CONFIG);
    EXPECT_TRUE(document.LoadFile(path("good.xml").c_str()));
    EXPECT_EQ(path("good.xml"), document.ValueStr());
}

TEST_F(KwXmlDocumentFileTest, LoadOfAnEmptyFileFails)
{
    writeBytes(path("empty.xml"), "");
    KwXmlDocument document;
    EXPECT_FALSE(document.LoadFile(path("empty.xml").c_str()));
    EXPECT_STREQ("Error document empty.", document.ErrorDesc());
}

TEST_F(KwXmlDocumentFileTest, StreamLoadRecordsItsBufferInTheMemoryHistory)
{
    writeBytes(path("a.xml"), CONFIG);
    KwXmlDocument document;
    std::unique_ptr<FILE, decltype(&fclose)> stream(fopen(path("a.xml").c_str(), "rb"), &fclose);
    ASSERT_TRUE(document.LoadFile(stream.get()));
    CapturedOutput captured;
    dumpMemHistory();
    const std::string history = captured.text();
    std::ostringstream entry;
    entry << ",alloc in tinyxml line " << LINES.loadBuffer << " size=" << strlen(CONFIG) + 1 << ",";
    EXPECT_NE(std::string::npos, history.find(entry.str())) << history;
}

TEST_F(KwXmlDocumentFileTest, LockFailuresNameTheLibrarysLines)
{
    // A read lock needs a readable descriptor and a write lock a writable one.
    writeBytes(path("a.xml"), CONFIG);
    KwXmlDocument document;
    std::unique_ptr<FILE, decltype(&fclose)> writeOnly(fopen(path("a.xml").c_str(), "ab"), &fclose);
    CapturedOutput quiet;
    EXPECT_EQ(LINES.loadStream, lockErrorLine([&] { document.LoadFile(writeOnly.get()); }));
    std::unique_ptr<FILE, decltype(&fclose)> readOnly(fopen(path("a.xml").c_str(), "rb"), &fclose);
    EXPECT_EQ(LINES.saveStream, lockErrorLine([&] { document.SaveFile(readOnly.get()); }));
}

TEST_F(KwXmlDocumentFileTest, SaveByNamePrintsWithFourSpacesAndKeepsAByteOrderMark)
{
    writeBytes(path("bom.xml"), std::string("\xEF\xBB\xBF") + CONFIG);
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path("bom.xml").c_str()));
    ASSERT_TRUE(document.SaveFile(path("saved.xml").c_str()));
    EXPECT_EQ("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>\n"
              "<Configure name=\"HardwareConfig\">\n"
              "    <Configure name=\"QAR540\" id=\"7\">\n"
              "        <ConfigItem path=\"/mnt/mtd\" />\n"
              "    </Configure>\n"
              "</Configure>\n",
              readBytes(path("saved.xml")));

    // A later detecting parse of a text without the mark forgets it.
    ASSERT_TRUE(document.LoadMem("<a/>"));
    ASSERT_TRUE(document.SaveFile(path("saved.xml").c_str()));
    EXPECT_EQ("<a />\n", readBytes(path("saved.xml")));
    EXPECT_EQ((std::set<std::string>{"bom.xml", "saved.xml"}), listDirectory(m_dir.path()));
}

// Every reading that meets the mark records it, not only the detecting one
// (which the library records itself): without it, UTF-8 bytes behind a
// gb2312 label would be saved as what the label says.
TEST_F(KwXmlDocumentFileTest, EveryReadingKeepsTheByteOrderMarkItMeets)
{
    const std::string bom = "\xEF\xBB\xBF";
    const std::string gb2312Label = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n";
    const struct
    {
        const char* name;
        TiXmlEncoding encoding;
        std::string text; // behind the mark
    } cases[] = {
        {"detecting", TIXML_ENCODING_UNKNOWN, gb2312Label + "<a b=\"\xE4\xB8\xAD\" />\n"},
        {"UTF-8", TIXML_ENCODING_UTF8, gb2312Label + "<a b=\"\xE4\xB8\xAD\" />\n"},
        {"legacy", TIXML_ENCODING_LEGACY, "<a b=\"x\" />\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(bom + c.text, c.encoding)) << document.ErrorDesc();
        ASSERT_TRUE(document.SaveFile(path("saved.xml").c_str()));
        EXPECT_EQ(bom + c.text, readBytes(path("saved.xml")));
    }
}

// An ASCII text whose label's charset lacks a character that one of its
// references names is held as UTF-8, and its declaration says so: the save
// by path writes it under a utf-8 label, as strict readers read it.
TEST_F(KwXmlDocumentFileTest, AnAsciiTextHeldAsUtf8IsSavedUnderAUtf8Label)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<Configure name=\"&#xA9;\" />\n";
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY}) {
        SCOPED_TRACE(encoding);
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(text, encoding)) << document.ErrorDesc();
        EXPECT_EQ("utf-8", document.Label());
        ASSERT_TRUE(document.SaveFile(path("saved.xml").c_str()));
        EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Configure name=\"\xC2\xA9\" />\n",
                  readBytes(path("saved.xml")));
    }
}

// Parse answers where it stopped in the caller's text, also where the
// library read a copy with references put in as shorter bytes.
TEST(KwXmlDocumentTest, ParseStopsInTheCallersText)
{
    const struct
    {
        std::string element;
        const char* value;
    } cases[] = {
        {"<a b=\"x\"/>", "x"},
        {"<a b=\"&#x4E2D;&#20013;\">&#x6587;</a>", "\xD6\xD0\xD6\xD0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string text = "<?xml version=\"1.0\" encoding=\"gb2312\"?>" + c.element + "stray";
        KwXmlDocument document;
        const char* stopped = document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
        ASSERT_NE(nullptr, stopped);
        EXPECT_EQ(text.c_str() + text.find("stray"), stopped);
        ASSERT_NE(nullptr, document.RootElement());
        EXPECT_STREQ(c.value, document.RootElement()->Attribute("b"));
    }
}

TEST_F(KwXmlDocumentFileTest, ASaveByPathNeverWritesATextThatReadsBackAsAnotherDocument)
{
    const std::string UTF8_DECLARATION = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    const std::string GB2312_DECLARATION = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n";
    // B5 E7 in GB2312; read as UTF-8, E7 takes the closing quote after it.
    const std::string GB2312_VALUE = "\xB5\xE7";
    const auto setValue = [&](KwXmlDocument& document) {
        document.RootElement()->SetAttribute("value", GB2312_VALUE.c_str());
    };
    const auto setTo = [](const std::string& value) {
        return [value](KwXmlDocument& document) { document.RootElement()->SetAttribute("value", value.c_str()); };
    };
    const struct
    {
        const char* name;
        std::string text;
        std::function<void(KwXmlDocument&)> edit;
    } cases[] = {
        {"legacy bytes set in a document declared utf-8", UTF8_DECLARATION + "<Configure name=\"a\" />", setValue},
        // The mark makes a load read UTF-8 whatever the declaration says.
        {"legacy bytes set in a document read with a byte-order mark",
         "\xEF\xBB\xBF" + GB2312_DECLARATION + "<Configure name=\"a\" />", setValue},
        // Accepted without quotes, printed between quotes.
        {"an unquoted value with a byte of 0x80 or above", UTF8_DECLARATION + "<Configure name=\xE7></Configure>",
         nullptr},
        // The declaration is printed without its entities.
        {"a declaration whose encoding holds entities",
         "<?xml version=\"1.0\" encoding=\"&quot;&gt;\"?>\n<Configure name=\"a\" />", nullptr},
        {"a declaration whose version holds entities",
         "<?xml version=\"&quot;&gt;\" encoding=\"utf-8\"?>\n<Configure name=\"a\" />", nullptr},
        // Read as a declaration, printed as one without its own text.
        {"a stylesheet instruction", "<?xml-stylesheet version=\"1.0\" href=\"style.xsl\"?>\n<Configure name=\"a\" />",
         nullptr},
        // Read back, the print holds what was read; only the file said more.
        {"text after U+FEFF that the UTF-8 reading skips",
         UTF8_DECLARATION + "<Configure name=\"a\">\xEF\xBB\xBFx</Configure>", nullptr},
        {"a lone ampersand", UTF8_DECLARATION + "<Configure name=\"AT&T\" />", nullptr},
        {"a reference the legacy reading cuts to one byte", "<Configure name=\"&#x4E2D;\" />", nullptr},
        {"a reference to a character the declared charset lacks",
         GB2312_DECLARATION + "<Configure name=\"" + GB2312_VALUE + "&#xC0;\" />", nullptr},
        {"a reference whose digits wrap", UTF8_DECLARATION + "<Configure name=\"&#x1000000E9;\" />", nullptr},
        {"an instruction holding '>'", UTF8_DECLARATION + "<Configure name=\"a\"><?pi a>b?></Configure>", nullptr},
        // A load of an empty file fails.
        {"an empty document", "", [](KwXmlDocument& document) { document.Clear(); }},
        // What strict readers refuse: characters XML does not allow, bytes
        // the label (UTF-8 without a declaration) does not read.
        {"a control character set", UTF8_DECLARATION + "<Configure name=\"a\" />", setTo("A\x1B" "A")},
        {"U+FFFF set", UTF8_DECLARATION + "<Configure name=\"a\" />", setTo("\xEF\xBF\xBF")},
        {"a five-byte form set under a utf-8 label", UTF8_DECLARATION + "<Configure name=\"a\" />",
         setTo("b\xF8\x88\x80\x80\x80")},
        {"GB2312 bytes set without a declaration", "<Configure name=\"a\" />", setTo("\xCE\xC4")},
        {"bytes GB2312 does not read set under its label", GB2312_DECLARATION + "<Configure name=\"a\" />",
         setTo("a\xDA\x8E" "b")},
    };
    const std::string file = path("configRelation.xml");
    const std::string old = std::string(CONFIG) + "<!-- the old file, byte for byte -->\r\n";
    const struct
    {
        const char* name;
        std::function<bool(const KwXmlDocument&)> save;
    } saves[] = {
        {"SaveFile(path)", [&](const KwXmlDocument& d) { return d.SaveFile(file.c_str()); }},
        {"SaveFile(std::string)", [&](const KwXmlDocument& d) { return d.SaveFile(file); }},
        {"SaveFile()", [&](const KwXmlDocument& d) { return d.SaveFile(); }},
    };
    for (const auto& c : cases) {
        KwXmlDocument document;
        ASSERT_TRUE(c.text.empty() || document.LoadMem(c.text.c_str(), TIXML_ENCODING_UNKNOWN)) << c.name;
        if (c.edit)
            c.edit(document);
        document.SetValue(file);
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(c.name) + ", " + save.name);
            writeBytes(file, old);
            EXPECT_FALSE(save.save(document));
            EXPECT_EQ(old, readBytes(file));
            EXPECT_EQ(std::set<std::string>{"configRelation.xml"}, listDirectory(m_dir.path()));
        }
    }

    // Without the mark the declaration is read, and the same bytes read back as set.
    KwXmlDocument legacy;
    ASSERT_TRUE(legacy.LoadMem((GB2312_DECLARATION + "<Configure name=\"a\" />").c_str(), TIXML_ENCODING_UNKNOWN));
    setValue(legacy);
    ASSERT_TRUE(legacy.SaveFile(file));
    EXPECT_EQ(GB2312_DECLARATION + "<Configure name=\"a\" value=\"" + GB2312_VALUE + "\" />\n", readBytes(file));
    KwXmlDocument again;
    ASSERT_TRUE(again.LoadFile(file));
    EXPECT_EQ(GB2312_VALUE, again.RootElement()->Attribute("value"));

    // A reference in a gb2312 document is held, saved and read back as
    // GB2312 bytes, like the document's own.
    KwXmlDocument referenced;
    ASSERT_TRUE(referenced.LoadMem(GB2312_DECLARATION + "<Configure name=\"\xB5\xE7&#x4E2D;\" />"));
    EXPECT_STREQ("\xB5\xE7\xD6\xD0", referenced.RootElement()->Attribute("name"));
    ASSERT_TRUE(referenced.SaveFile(file));
    EXPECT_EQ(GB2312_DECLARATION + "<Configure name=\"\xB5\xE7\xD6\xD0\" />\n", readBytes(file));
}

// The library reads a text up to its first NUL byte. NUL padding at the end
// of a file is nothing of the text; any other byte after a NUL is text the
// load left out, and the document is not saved in the file's place.
TEST_F(KwXmlDocumentFileTest, ALoadReadsUpToANulByte)
{
    const std::string text = "<a />\n";
    const struct
    {
        const char* name;
        std::string after;
        bool leftOut;
    } cases[] = {
        {"nothing", "", false},
        {"NUL padding", std::string(16, '\0'), false},
        {"a node after a NUL byte", std::string(1, '\0') + "<b />\n", true},
        {"a byte after NUL padding", std::string(16, '\0') + "x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("configRelation.xml");
        writeBytes(file, text + c.after);
        KwXmlDocument loaded;
        ASSERT_TRUE(loaded.LoadFile(file));
        EXPECT_EQ(c.leftOut, loaded.Misread().m_bLeavesOutText);
        EXPECT_EQ(!c.leftOut, loaded.SaveFile(file));
        EXPECT_EQ(c.leftOut ? text + c.after : text, readBytes(file));
        KwXmlDocument fromMemory;
        ASSERT_TRUE(fromMemory.LoadMem(text + c.after));
        EXPECT_EQ(c.leftOut, fromMemory.Misread().m_bLeavesOutText);
    }
}

// What a parse misread belongs to the content it made: Clear drops it, so a
// document cleared and built anew saves, and a load starts afresh.
TEST_F(KwXmlDocumentFileTest, WhatAParseMisreadGoesWithItsContent)
{
    const std::string instruction = "<?xml-stylesheet href=\"s.xsl\"?>\n";
    const std::string file = path("configRelation.xml");
    const auto buildAnew = [](KwXmlDocument& document) {
        document.Clear();
        document.ClearError();
        document.LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", "no"));
        document.LinkEndChild(new TiXmlElement("Configure"))->ToElement()->SetAttribute("name", "HardwareConfig");
    };
    for (const bool parses : {true, false}) {
        SCOPED_TRACE(parses ? "after a text that parsed" : "after a text that stopped with an error");
        KwXmlDocument document;
        EXPECT_EQ(parses, document.LoadMem((instruction + (parses ? "<a/>" : "<a>")).c_str()));
        // What it read before the error is in the document, the instruction too.
        EXPECT_TRUE(document.Misread().m_bInstructionAsDeclaration);
        EXPECT_FALSE(document.SaveFile(file));
        buildAnew(document);
        EXPECT_TRUE(document.CanBePrintedAsRead());
        ASSERT_TRUE(document.SaveFile(file));
        EXPECT_EQ("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n<Configure name=\"HardwareConfig\" />\n",
                  readBytes(file));
    }
    // A load from a file starts afresh too.
    KwXmlDocument used;
    ASSERT_TRUE(used.LoadMem((instruction + "<a>&#xE9;</a>").c_str(), TIXML_ENCODING_LEGACY));
    ASSERT_TRUE(used.Misread().m_bCutsReference);
    writeBytes(file, "<a />\n");
    ASSERT_TRUE(used.LoadFile(file));
    EXPECT_TRUE(used.CanBePrintedAsRead());
    EXPECT_TRUE(used.SaveFile(file));
    // So does all it learnt of how it read the text: a document read with a
    // byte-order mark, cleared and built anew in GB2312 is saved without it.
    writeBytes(file, "\xEF\xBB\xBF<?xml version=\"1.0\"?><a>");
    KwXmlDocument marked;
    ASSERT_FALSE(marked.LoadFile(file));
    EXPECT_EQ(KwXmlDocument::DETECTED_UTF8, marked.GetEncoding());
    buildAnew(marked);
    EXPECT_EQ(KwXmlDocument::DETECTED_NONE, marked.GetEncoding());
    ASSERT_TRUE(marked.SaveFile(file));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\" ?>\n<Configure name=\"HardwareConfig\" />\n",
              readBytes(file));
    // A parse appended to the content adds to what the content misread.
    KwXmlDocument cut;
    ASSERT_TRUE(cut.LoadMem("<a>&#xE9;</a>", TIXML_ENCODING_LEGACY));
    cut.Parse("<b/>", nullptr, TIXML_ENCODING_LEGACY);
    EXPECT_TRUE(cut.Misread().m_bCutsReference);
    ASSERT_TRUE(cut.LoadMem("<a/>", TIXML_ENCODING_LEGACY));
    cut.Parse("<b c=\"&#xE9;\"/>", nullptr, TIXML_ENCODING_LEGACY);
    EXPECT_TRUE(cut.Misread().m_bCutsReference);
    KwXmlDocument appended;
    ASSERT_TRUE(appended.LoadMem((instruction + "<a/>").c_str()));
    appended.Parse("<b/>", nullptr, TIXML_ENCODING_UTF8);
    EXPECT_TRUE(appended.Misread().m_bInstructionAsDeclaration);
    appended.Parse("<c>\xEF\xBB\xBFx</c>", nullptr, TIXML_ENCODING_UTF8);
    EXPECT_TRUE(appended.Misread().m_bInstructionAsDeclaration);
    EXPECT_TRUE(appended.Misread().m_bLeavesOutText);
    // Stopped at the nesting bound, a parse reads nothing and finds nothing.
    std::string deep = instruction;
    for (int level = 0; level <= KwXmlDocument::MAX_NESTING; ++level)
        deep += "<a>";
    ASSERT_FALSE(appended.LoadMem(deep.c_str()));
    EXPECT_EQ(nullptr, appended.FirstChild());
    EXPECT_TRUE(appended.CanBePrintedAsRead());
    // So does one that begins with no node: the library stops at once.
    ASSERT_FALSE(appended.LoadMem("stray text <a/>"));
    EXPECT_EQ(nullptr, appended.FirstChild());
    EXPECT_TRUE(appended.CanBePrintedAsRead());
}

TEST_F(KwXmlDocumentFileTest, EachLoadWaitsForAnotherProcesssWriteLock)
{
    const std::string file = path("configRelation.xml");
    const std::string replacement = "<Configure name=\"new\" />";
    const struct
    {
        const char* name;
        std::function<bool(KwXmlDocument&)> load;
    } loads[] = {
        {"LoadFile(path)", [&](KwXmlDocument& d) { return d.LoadFile(file.c_str()); }},
        {"LoadFile(std::string)", [&](KwXmlDocument& d) { return d.LoadFile(file); }},
        {"LoadFile(std::string, encoding)", [&](KwXmlDocument& d) { return d.LoadFile(file, TIXML_ENCODING_UTF8); }},
        {"LoadFile()",
         [&](KwXmlDocument& d) {
             d.SetValue(file);
             return d.LoadFile();
         }},
        {"LoadFile(encoding)",
         [&](KwXmlDocument& d) {
             d.SetValue(file);
             return d.LoadFile(TIXML_ENCODING_LEGACY);
         }},
        {"LoadFile(stream)",
         [&](KwXmlDocument& d) {
             std::unique_ptr<FILE, decltype(&fclose)> stream(fopen(file.c_str(), "rb"), &fclose);
             return d.LoadFile(stream.get());
         }},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.name);
        writeBytes(file, "<Configure name=\"old\" />");
        Child writer([&](const Channel& test) {
            const int descriptor = open(file.c_str(), O_RDWR);
            FileLock lock(descriptor, 1);
            lock.lock("writer", 1);
            // A reader that does not wait finds the file empty.
            if (ftruncate(descriptor, 0) != 0)
                return 1;
            test.send('L');
            if (!eventually([&] { return waitsForLock(file); }))
                return 2;
            if (pwrite(descriptor, replacement.data(), replacement.size(), 0) !=
                static_cast<ssize_t>(replacement.size()))
                return 3;
            lock.unlock("writer", 2);
            close(descriptor);
            return 0;
        });
        ASSERT_EQ('L', writer.receive());
        KwXmlDocument document;
        ASSERT_TRUE(load.load(document)) << document.ErrorDesc();
        EXPECT_STREQ("new", document.RootElement()->Attribute("name"));
        EXPECT_EQ(0, writer.finish());
    }
}

TEST_F(KwXmlDocumentFileTest, TheLibrarysSaveReachedThroughItsDocumentTakesTheWriteLock)
{
    writeBytes(path("a.xml"), CONFIG);
    KwXmlDocument document;
    ASSERT_TRUE(document.LoadMem(CONFIG));
    TiXmlDocument& library = document;
    // A write lock needs a writable descriptor: the failure names the save's line.
    std::unique_ptr<FILE, decltype(&fclose)> readOnly(fopen(path("a.xml").c_str(), "rb"), &fclose);
    {
        CapturedOutput quiet;
        EXPECT_EQ(LINES.saveStream, lockErrorLine([&] { library.SaveFile(readOnly.get()); }));
    }

    // The save by name empties the file, then waits for a reader's lock before it prints.
    const std::string file = path("configRelation.xml");
    writeBytes(file, "old");
    Child reader([&](const Channel& test) {
        const int descriptor = open(file.c_str(), O_RDONLY);
        FileLock lock(descriptor, 2);
        lock.lock("reader", 1);
        test.send('L');
        if (!eventually([&] { return waitsForLock(file); }))
            return 2;
        struct stat info{};
        if (fstat(descriptor, &info) != 0 || info.st_size != 0)
            return 3;
        lock.unlock("reader", 2);
        close(descriptor);
        return 0;
    });
    ASSERT_EQ('L', reader.receive());
    EXPECT_TRUE(library.SaveFile(file.c_str()));
    EXPECT_EQ(0, reader.finish());
    KwXmlDocument again;
    ASSERT_TRUE(again.LoadFile(file)) << again.ErrorDesc();
    EXPECT_EQ(printed(document), printed(again));
}

TEST_F(KwXmlDocumentFileTest, LoadAndSaveByTheDocumentsValue)
{
    const std::string file = path("configRelation.xml");
    writeBytes(file, CONFIG);
    KwXmlDocument document;
    document.SetValue(file);
    ASSERT_TRUE(document.LoadFile()) << document.ErrorDesc();
    document.RootElement()->SetAttribute("name", "changed");
    ASSERT_TRUE(document.SaveFile());
    KwXmlDocument again;
    ASSERT_TRUE(again.LoadFile(file, TIXML_ENCODING_UTF8));
    EXPECT_STREQ("changed", again.RootElement()->Attribute("name"));
    ASSERT_TRUE(again.SaveFile(path("copy.xml")));
    EXPECT_EQ(readBytes(file), readBytes(path("copy.xml")));
    // A document that was never given a path has none to load or save.
    KwXmlDocument unnamed;
    {
        CapturedOutput quiet;
        EXPECT_FALSE(unnamed.LoadFile());
    }
    EXPECT_FALSE(unnamed.SaveFile());
}

TEST_F(KwXmlDocumentFileTest, LoadReadsRegularFilesOnly)
{
    ASSERT_EQ(0, mkdir(path("folder").c_str(), 0755));
    ASSERT_EQ(0, mkfifo(path("fifo").c_str(), 0644));
    // A writer holds the FIFO open, so a load that opened it would not wait.
    const int writer = open(path("fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    for (const std::string& file : {path("folder"), path("fifo"), std::string("/dev/null")}) {
        KwXmlDocument document;
        ASSERT_TRUE(document.LoadMem(CONFIG));
        CapturedOutput captured;
        EXPECT_FALSE(document.LoadFile(file.c_str())) << file;
        EXPECT_EQ("TiXmlFOpen(" + file + ") is NULL\n", captured.text());
        EXPECT_STREQ("Failed to open file", document.ErrorDesc()) << file;

        std::unique_ptr<FILE, decltype(&fclose)> stream(fopen(file.c_str(), "rb"), &fclose);
        ASSERT_NE(nullptr, stream) << file;
        EXPECT_FALSE(document.LoadFile(stream.get())) << file;
        EXPECT_STREQ("Failed to open file", document.ErrorDesc()) << file;
        // As for a missing stream, the document is left as it was.
        EXPECT_NE(nullptr, document.RootElement()) << file;
    }
    close(writer);
}

TEST_F(KwXmlDocumentFileTest, ASaveByNameThatFailsLeavesTheOldFileWhole)
{
    const std::string file = path("configRelation.xml");
    const std::string old = std::string(CONFIG) + "<!-- the old file, byte for byte -->\r\n";
    writeBytes(file, old);
    Child saver([&](const Channel&) {
        KwXmlDocument document;
        if (!document.LoadMem(CONFIG))
            return 2;
        for (int i = 0; i < 200; ++i) {
            TiXmlElement module("Configure");
            module.SetAttribute("name", "module" + std::to_string(i));
            document.RootElement()->InsertEndChild(module);
        }
        // The printed document is far beyond what the process may write.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2048, 2048};
        setrlimit(RLIMIT_FSIZE, &limit);
        return document.SaveFile(file.c_str()) ? 1 : 0;
    });
    EXPECT_EQ(0, saver.finish());
    EXPECT_EQ(old, readBytes(file));
    EXPECT_EQ(std::set<std::string>{"configRelation.xml"}, listDirectory(m_dir.path()));
}
} // namespace
