/*
 * Tests XmlFile's typed attribute getters and setters on a TinyXML element, and its static
 * readFile and writeFile on files in a temporary directory. The conversion test is table driven:
 * each row gets a fresh element, wraps it in an XmlFile, runs a closure built by getter,
 * boolGetter or setter, then checks the return code and a shown text. Further tests cover a null
 * element, attribute order, whole-file reads and writes, FIFOs and device files, and
 * locale-dependent path conversion. The locale test changes the process-wide LC_CTYPE and restores
 * it at the end.
 */
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <type_traits>

#include "ForkedChild.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "core/KwVariant.h"
#include "text/EncodingCode.h"
#include "xml/XmlFile.h"

namespace
{
std::string shown(bool value)
{
    return value ? "true" : "false";
}

std::string shown(double value)
{
    char text[64];
    // "%f" always prints six decimals, so 2.5 shows as "2.500000" and -1.0 as "-1.000000" in the
    // table.
    snprintf(text, sizeof text, "%f", value);
    return text;
}

// One attribute access on an element whose attribute "k" holds stored (or
// is missing when stored is null). Getters show what they put in their
// output, which starts as a known value; setters show the attribute's text
// afterwards ("(missing)" when there is none).
struct Conversion
{
    // A first letter 's' makes the test loop read the attribute back as the shown text instead of
    // using the closure's output.
    const char* operation;
    const char* stored;
    std::function<int(XmlFile&, std::string&)> run;
    // Expected return code: 1 where the row expects success, 0 otherwise.
    int result;
    const char* shows;
};

// Rows with MISSING skip SetAttribute, so the element has no "k" at all.
const char* const MISSING = nullptr;

// T is deduced from both arguments, so rows whose start has another type name T explicitly: for
// example "start" is a const char* against std::string.
template <class T>
std::function<int(XmlFile&, std::string&)> getter(int (XmlFile::*get)(const std::string&, T&) const, T start)
{
    return [get, start](XmlFile& file, std::string& shows) {
        // Output starts at start, so an untouched output is visible: a missing getUInt64 shows
        // "7", while a missing getInt shows "0".
        T out = start;
        const int result = (file.*get)("k", out);
        // Strings show as they are, bool and double go through shown, and the integer types
        // through std::to_string.
        if constexpr (std::is_same_v<T, std::string>)
            shows = out;
        else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
            shows = shown(out);
        else
            shows = std::to_string(out);
        return result;
    };
}

// getBool runs from both starting values, shown as "from false/from true",
// so that a text it leaves alone shows "false/true".
std::function<int(XmlFile&, std::string&)> boolGetter()
{
    return [](XmlFile& file, std::string& shows) {
        bool fromFalse = false;
        bool fromTrue = true;
        const int result = file.getBool("k", fromFalse);
        // Both runs must report the same code, so a row's result holds for either starting value.
        EXPECT_EQ(result, file.getBool("k", fromTrue));
        shows = shown(fromFalse) + "/" + shown(fromTrue);
        return result;
    };
}

template <class T>
std::function<int(XmlFile&, std::string&)> setter(int (XmlFile::*set)(const std::string&, T), T value)
{
    // The shows argument is ignored because the loop reads the attribute back after any setter.
    return [set, value](XmlFile& file, std::string&) { return (file.*set)("k", value); };
}

TEST(XmlFileTest, AttributeConversions)
{
    using Text = std::string;
    // Each row is operation, stored text, closure, expected code and expected shown text. For
    // example "12abc" with getInt returns 1 and shows "12".
    const Conversion conversions[] = {
        {"getString", "a b", getter<Text>(&XmlFile::getString, "start"), 1, "a b"},
        {"getString", "", getter<Text>(&XmlFile::getString, "start"), 1, ""},
        {"getString", MISSING, getter<Text>(&XmlFile::getString, "start"), 0, "start"},
        {"getInt", "42", getter(&XmlFile::getInt, -7), 1, "42"},
        {"getInt", "12abc", getter(&XmlFile::getInt, -7), 1, "12"},
        {"getInt", "abc", getter(&XmlFile::getInt, -7), 1, "0"},
        {"getInt", "-3", getter(&XmlFile::getInt, -7), 1, "-3"},
        // The camera's 32-bit strtol saturates; every build does the same.
        {"getInt", "99999999999", getter(&XmlFile::getInt, -7), 1, "2147483647"},
        {"getInt", "-99999999999", getter(&XmlFile::getInt, -7), 1, "-2147483648"},
        {"getInt", MISSING, getter(&XmlFile::getInt, -7), 0, "0"},
        {"getUInt64", "18446744073709551615", getter<uint64_t>(&XmlFile::getUInt64, 7), 1, "18446744073709551615"},
        {"getUInt64", "4294967296", getter<uint64_t>(&XmlFile::getUInt64, 7), 1, "4294967296"},
        {"getUInt64", "abc", getter<uint64_t>(&XmlFile::getUInt64, 7), 1, "7"},
        {"getUInt64", MISSING, getter<uint64_t>(&XmlFile::getUInt64, 7), 0, "7"},
        {"getBool", "true", boolGetter(), 1, "true/true"},
        {"getBool", "TRUE", boolGetter(), 1, "true/true"},
        {"getBool", "FaLsE", boolGetter(), 1, "false/false"},
        {"getBool", "yes", boolGetter(), 1, "false/true"},
        {"getBool", "1", boolGetter(), 1, "false/true"},
        {"getBool", MISSING, boolGetter(), 0, "false/true"},
        {"getDouble", "2.5x", getter(&XmlFile::getDouble, -1.0), 1, "2.500000"},
        {"getDouble", "x", getter(&XmlFile::getDouble, -1.0), 1, "0.000000"},
        {"getDouble", MISSING, getter(&XmlFile::getDouble, -1.0), 0, "-1.000000"},
        {"setString", "old", setter<const char*>(&XmlFile::setString, "new text"), 1, "new text"},
        {"setString", MISSING, setter<const char*>(&XmlFile::setString, nullptr), 0, "(missing)"},
        {"setString", MISSING, setter<const std::string&>(&XmlFile::setString, std::string("a\xE4\xB8\xAD")), 1,
         "a\xE4\xB8\xAD"},
        {"setInt", MISSING, setter(&XmlFile::setInt, -5), 1, "-5"},
        {"setUInt64", MISSING, setter<uint64_t>(&XmlFile::setUInt64, UINT64_MAX), 1, "18446744073709551615"},
        {"setBool", MISSING, setter(&XmlFile::setBool, false), 1, "false"},
        {"setBool", "false", setter(&XmlFile::setBool, true), 1, "true"},
        {"setDouble", MISSING, setter(&XmlFile::setDouble, 0.5), 1, "0.500000"},
        {"setDouble", MISSING, setter(&XmlFile::setDouble, -1.25e6), 1, "-1250000.000000"},
        // Its "%f" text would pass 255 bytes: nothing is set.
        {"setDouble", "kept", setter(&XmlFile::setDouble, 1e300), 0, "kept"},
    };
    for (const Conversion& conversion : conversions) {
        // A new element per row keeps one row's attribute from leaking into the next.
        TiXmlElement element("ConfigItem");
        if (conversion.stored != nullptr)
            element.SetAttribute("k", conversion.stored);
        XmlFile file(&element, ENCODING_UTF8);
        std::string shows;
        // Failure messages name the row, such as "getInt(12abc)" or "getBool(missing)".
        const std::string name = std::string(conversion.operation) + "(" +
                                 (conversion.stored ? conversion.stored : "missing") + ")";
        EXPECT_EQ(conversion.result, conversion.run(file, shows)) << name;
        // Setter rows are judged by the element itself, so "(missing)" means no attribute was
        // created.
        if (conversion.operation[0] == 's') {
            const char* text = element.Attribute("k");
            shows = text == nullptr ? "(missing)" : text;
        }
        EXPECT_EQ(conversion.shows, shows) << name;
    }
}

TEST(XmlFileTest, NullElementChangesNothing)
{
    // With no element, every getter and setter must return 0 and leave each output at its starting
    // value.
    XmlFile file(nullptr, ENCODING_UTF8);
    std::string text = "kept";
    int number = 3;
    uint64_t big = 4;
    bool flag = true;
    double real = 1.5;
    EXPECT_EQ(0, file.getString("k", text));
    EXPECT_EQ(0, file.getInt("k", number));
    EXPECT_EQ(0, file.getUInt64("k", big));
    EXPECT_EQ(0, file.getBool("k", flag));
    EXPECT_EQ(0, file.getDouble("k", real));
    EXPECT_EQ(0, file.setString("k", "v"));
    EXPECT_EQ(0, file.setInt("k", 1));
    EXPECT_EQ(0, file.setUInt64("k", 1));
    EXPECT_EQ(0, file.setBool("k", true));
    EXPECT_EQ(0, file.setDouble("k", 1.0));
    EXPECT_EQ("kept", text);
    EXPECT_EQ(3, number);
    EXPECT_EQ(4u, big);
    EXPECT_TRUE(flag);
    EXPECT_EQ(1.5, real);
}

TEST(XmlFileTest, AttributesKeepTheOrderInWhichTheyWereFirstSet)
{
    TiXmlElement element("Configure");
    XmlFile file(&element, ENCODING_UTF8);
    file.setString("name", "n");
    file.setInt("a", 1);
    file.setBool("b", true);
    // Setting "a" again must change its value in place rather than move it after "b".
    file.setInt("a", 2);
    TiXmlPrinter printer;
    element.Accept(&printer);
    // TiXmlPrinter gives the serialized element, so the check covers both the attribute order and
    // the values.
    EXPECT_EQ("<Configure name=\"n\" a=\"2\" b=\"true\" />\n", printer.Str());
}

TEST(XmlFileTest, ReadFileReturnsEveryByteOfANonEmptyFile)
{
    ScopedTempDir dir;
    // The explicit length of 10 keeps the NUL and the bytes after it; the two-argument constructor
    // reads all of them.
    const std::string bytes("<a>\0\xff\r\n</a>", 10);
    writeBytes(dir.file("nul.xml"), bytes);
    writeBytes(dir.file("empty.xml"), "");
    std::string out = "kept";
    EXPECT_EQ(1, XmlFile::readFile(dir.file("nul.xml"), out));
    EXPECT_EQ(bytes, out);
    // out is reset after the successful read, so the last check shows that none of the three
    // failures wrote to it.
    out = "kept";
    // An empty file returns 0, as a missing path and a directory do.
    EXPECT_EQ(0, XmlFile::readFile(dir.file("empty.xml"), out));
    EXPECT_EQ(0, XmlFile::readFile(dir.file("missing.xml"), out));
    EXPECT_EQ(0, XmlFile::readFile(dir.path(), out));
    EXPECT_EQ("kept", out);
}

TEST(XmlFileTest, WriteFileReplacesTheFileWhole)
{
    ScopedTempDir dir;
    const std::string path = dir.file("moduleConfig.xml");
    writeBytes(path, "a much longer old content than the new one");
    // The new four-byte content, with its NUL, must replace the longer old text with nothing left
    // over.
    EXPECT_EQ(1, XmlFile::writeFile(path, std::string("new\0", 4)));
    EXPECT_EQ(std::string("new\0", 4), readBytes(path));
    // A path under a missing directory fails. The directory listing then shows that no directory
    // or extra file was created.
    EXPECT_EQ(0, XmlFile::writeFile(dir.file("missing/moduleConfig.xml"), "x"));
    EXPECT_EQ(std::set<std::string>{"moduleConfig.xml"}, listDirectory(dir.path()));
}
TEST(XmlFileTest, ReadFileTakesRegularFilesOnlyAndNeverWaits)
{
    ScopedTempDir dir;
    // The FIFO never gets a writer, so only a read that refuses it before opening can return.
    ASSERT_EQ(0, mkfifo(dir.file("fifo.xml").c_str(), 0644));
    std::string out = "kept";
    // /dev/null is a device, not a regular file, so it is refused and out stays "kept".
    EXPECT_EQ(0, XmlFile::readFile("/dev/null", out));
    EXPECT_EQ("kept", out);
    // A FIFO without a writer: an open that reached it would wait for ever.
    Child reader([&](const Channel& test) {
        std::string text;
        test.send(XmlFile::readFile(dir.file("fifo.xml"), text) == 0 ? 'F' : 'R');
        return 0;
    });
    ASSERT_EQ('F', reader.receive()); // the child is ended when it does not answer
    EXPECT_EQ(0, reader.finish());
}

TEST(XmlFileTest, TheNamedVariantOpensFilesByTheirWideName)
{
    // The named variant converts the UTF-8 path to a wide name and that to
    // the locale's multibyte name: a path that does not convert fails.
    ScopedTempDir dir;
    // When this flag is false, every case expects success whatever the locale.
    const bool wide = KwVariant::wideNameXmlFiles;
    // The malformed name ends in a lone 0xC3 byte, while the accented name has a complete two-byte
    // UTF-8 sequence.
    const std::string malformed = dir.file("caf\xC3.xml");
    const std::string accented = dir.file("caf\xC3\xA9.xml");
    writeBytes(malformed, "old");
    writeBytes(accented, "old");
    // Copied into a std::string because the pointer setlocale returns may be overwritten by the
    // later calls.
    const std::string oldLocale = setlocale(LC_CTYPE, nullptr);
    const struct
    {
        const char* locale;
        std::string path;
        bool converts;
    } cases[] = {
        {"C", dir.file("ascii.xml"), true},
        {"C", malformed, false},
        {"C", accented, false},
        {"C.UTF-8", accented, true},
        {"C.UTF-8", malformed, false},
    };
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, setlocale(LC_CTYPE, c.locale));
        // For example, with the flag set, the accented path under "C" does not convert. writeFile
        // and readFile then return 0, the file keeps "old" and out stays "kept".
        const int expected = !wide || c.converts ? 1 : 0;
        // ascii.xml does not exist before its case, so its earlier content counts as empty.
        const std::string before = fileExists(c.path) ? readBytes(c.path) : "";
        EXPECT_EQ(expected, XmlFile::writeFile(c.path, "new")) << c.locale << " " << c.path;
        EXPECT_EQ(expected == 1 ? "new" : before, fileExists(c.path) ? readBytes(c.path) : "") << c.path;
        std::string out = "kept";
        EXPECT_EQ(expected, XmlFile::readFile(c.path, out)) << c.locale << " " << c.path;
        EXPECT_EQ(expected == 1 ? "new" : "kept", out) << c.path;
    }
    // Restores the caller's LC_CTYPE, since later tests in the process share it.
    setlocale(LC_CTYPE, oldLocale.c_str());
    // Only the three names written during the test remain, so failed writes left no files behind.
    EXPECT_EQ((std::set<std::string>{"ascii.xml", "caf\xC3.xml", "caf\xC3\xA9.xml"}), listDirectory(dir.path()));
}
} // namespace
