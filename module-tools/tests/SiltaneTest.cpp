// Siltane run as built, in a sandbox: the machine information, the module
// configuration and the GPIO state file /proc/gio/gio38 are files of the
// sandbox's world.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <string>

#include "Eventually.h"
#include "IconvTool.h"
#include "ModuleToolsWorld.h"
#include "Sandbox.h"

namespace
{
const std::string MODEL = "IPC3200";
const std::string CODE = "100002";
const std::string NEW_INFRARED = "(isNewInfrared=1)(GPIOInfraredLight=0,80,0)(GPIODNLevel=0,47,0)";

const std::string NO_NEED = "no need to update moduleConfig.xml\n";
const std::string UPDATE = "update moduleConfig.xml\n";
const std::string SUCCESS = "update moduleConfig.xml success.\n";
const std::string FAILED = "update moduleConfig.xml failed\n";
const std::string NO_HARDWARE_CODE = "parse HardwareCode failed...\n";
const std::string NO_RECORD = "parse ModuleConfigure failed, vector size[0]\n";
// The reasons Siltane adds go to standard error, never to standard output.
const std::string NOT_OPENED = MODULE_CONFIG + " did not open: ";
const std::string LEFT_UNCHANGED = MODULE_CONFIG + " left unchanged: ";

/// The module configuration with the fitted module's detail under the code
/// node for 100001 and 100002, and a node for other codes.
std::string configWithDetail(const std::string& detail, const std::string& encoding = "utf-8")
{
    return moduleConfigText(MODEL,
                            codeNode("100001,100002", moduleItem("Sensor16", detail)) +
                                codeNode("100003", moduleItem("Sensor7", "(isInfrared=2)")),
                            encoding);
}

class SiltaneTest : public ::testing::Test
{
protected:
    SiltaneTest() { writeMachineInfo(CODE); }

    void writeMachineInfo(const std::string& code) { m_sandbox.writeFile(MACHINE_INFO, machineInfoText(MODEL, code)); }
    SandboxResult run() const { return m_sandbox.run(KW_PROGRAM_SILTANE); }
    std::string moduleConfig() const { return m_sandbox.readFile(MODULE_CONFIG); }

    Sandbox m_sandbox;
};
} // namespace

TEST_F(SiltaneTest, UpdatesOnlyAnInfraredModuleWhoseGpioReadsNonZero)
{
    const struct
    {
        const char* what;
        std::string detail;
        const char* gpio; // null: no state file
        std::string out;
        bool updated;
    } cases[] = {
        {"infrared, line high", "(isInfrared=2)", "1\n", "GPIO38_Value = 1\n" + UPDATE + SUCCESS, true},
        {"any non-zero digit", "(isInfrared=2)(zoom=1)", "7", "GPIO38_Value = 7\n" + UPDATE + SUCCESS, true},
        {"line low", "(isInfrared=2)", "0\n", "GPIO38_Value = 0\n" + NO_NEED, false},
        {"not a digit", "(isInfrared=2)", "x1", "GPIO38_Value = 0\n" + NO_NEED, false},
        {"empty state file", "(isInfrared=2)", "", "GPIO38_Value = 0\n" + NO_NEED, false},
        {"no state file", "(isInfrared=2)", nullptr, "open GPIO38 failed\n" + NO_NEED, false},
        {"new infrared already", "(isInfrared=2)(isNewInfrared=1)", "1", "GPIO38_Value = 1\n" + NO_NEED, false},
        // Not infrared: the GPIO line is not even read.
        {"other infrared mark", "(isInfrared=1)", "1", NO_NEED, false},
        {"no infrared mark", "(zoom=1)", "1", NO_NEED, false},
        {"mark in another key", "(isInfraredX=2)", "1", NO_NEED, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        sandbox.writeFile(MACHINE_INFO, machineInfoText(MODEL, CODE));
        sandbox.writeFile(MODULE_CONFIG, configWithDetail(c.detail));
        if (c.gpio != nullptr)
            sandbox.writeFile(GPIO38, c.gpio);
        const SandboxResult result = sandbox.run(KW_PROGRAM_SILTANE);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(configWithDetail(c.updated ? c.detail + NEW_INFRARED : c.detail), sandbox.readFile(MODULE_CONFIG));
    }
}

// A detail that leaves a group open would take the parameters into that
// group, where they would never be read: the file is left as it is, and
// the reason goes to standard error.
TEST_F(SiltaneTest, ADetailThatLeavesAGroupOpenIsLeftUnchangedWithTheReason)
{
    const std::string config = configWithDetail("(isInfrared=2)(zoom");
    m_sandbox.writeFile(MODULE_CONFIG, config);
    m_sandbox.writeFile(GPIO38, "1\n");
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + FAILED, result.out);
    EXPECT_EQ("detail \"(isInfrared=2)(zoom\" leaves a group open, not changed\n", result.err);
    EXPECT_EQ(config, moduleConfig());
}

TEST_F(SiltaneTest, ASecondRunChangesNothing)
{
    m_sandbox.writeFile(MODULE_CONFIG, configWithDetail("(isInfrared=2)"));
    m_sandbox.writeFile(GPIO38, "1\n");
    ASSERT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, run().out);
    const std::string updated = moduleConfig();
    EXPECT_EQ(configWithDetail("(isInfrared=2)" + NEW_INFRARED), updated);

    const SandboxResult second = run();
    EXPECT_EQ(0, second.status);
    EXPECT_EQ("GPIO38_Value = 1\n" + NO_NEED, second.out);
    EXPECT_EQ(updated, moduleConfig());
}

TEST_F(SiltaneTest, AppendsToEveryItemOfEveryCodeNodeThatContainsTheCodeOnce)
{
    // The reader takes the first node containing the code; the update edits
    // every such node, but no detail that carries the parameters already.
    const std::string before = moduleConfigText(
        MODEL, codeNode("100001,100002", moduleItem("Sensor16", "(isInfrared=2)")) +
                   codeNode("100002-B", moduleItem("Sensor16", "(isInfrared=2)") +
                                            moduleItem("Lens", "(isNewInfrared=1)(GPIODNLevel=0,47,0)")) +
                   codeNode("100003", moduleItem("Sensor7", "(isInfrared=2)")));
    const std::string after = moduleConfigText(
        MODEL, codeNode("100001,100002", moduleItem("Sensor16", "(isInfrared=2)" + NEW_INFRARED)) +
                   codeNode("100002-B", moduleItem("Sensor16", "(isInfrared=2)" + NEW_INFRARED) +
                                            moduleItem("Lens", "(isNewInfrared=1)(GPIODNLevel=0,47,0)")) +
                   codeNode("100003", moduleItem("Sensor7", "(isInfrared=2)")));
    m_sandbox.writeFile(MODULE_CONFIG, before);
    m_sandbox.writeFile(GPIO38, "1\n");
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, run().out);
    EXPECT_EQ(after, moduleConfig());
}

TEST_F(SiltaneTest, WithoutOneModuleForTheCodeNothingChanges)
{
    const struct
    {
        const char* what;
        const char* machineInfoCode; // null: no machine information
        std::string config;          // empty: no module configuration
        std::string out;
        std::string err = "";
    } cases[] = {
        {"no machine information", nullptr, configWithDetail("(isInfrared=2)"), NO_HARDWARE_CODE + NO_NEED},
        // An empty code would match every code node of the model.
        {"empty hardware code", "", configWithDetail("(isInfrared=2)"), NO_HARDWARE_CODE + NO_NEED},
        // A file that does not open is named with the reason, on standard error.
        {"no module configuration", CODE.c_str(), "", NO_RECORD + NO_NEED,
         NOT_OPENED + "it is missing, empty or cannot be read\n"},
        {"module configuration not well-formed", CODE.c_str(), "<Configure name=\"ModuleConfig\"><broken",
         NO_RECORD + NO_NEED, NOT_OPENED + "it does not parse: Failed to read Element name\n"},
        {"root without name", CODE.c_str(), "<Configure><Configure name=\"" + MODEL + "\"/></Configure>\n",
         NO_RECORD + NO_NEED, NOT_OPENED + "its root is not \"Configure\" with a \"name\"\n"},
        {"no node for the code", "999999", configWithDetail("(isInfrared=2)"),
         NO_RECORD + NO_NEED},
        {"two modules for the code", CODE.c_str(),
         moduleConfigText(MODEL, codeNode("100002", moduleItem("Sensor16", "(isInfrared=2)") +
                                                        moduleItem("Lens", "(isInfrared=2)"))),
         "parse ModuleConfigure failed, vector size[2]\n" + NO_NEED},
        {"model node named otherwise", CODE.c_str(), moduleConfigText("QAR540", codeNode("100002", "")),
         NO_RECORD + NO_NEED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        if (c.machineInfoCode != nullptr)
            sandbox.writeFile(MACHINE_INFO, machineInfoText(MODEL, c.machineInfoCode));
        if (!c.config.empty())
            sandbox.writeFile(MODULE_CONFIG, c.config);
        sandbox.writeFile(GPIO38, "1\n");
        const SandboxResult result = sandbox.run(KW_PROGRAM_SILTANE);
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
        if (!c.config.empty())
            EXPECT_EQ(c.config, sandbox.readFile(MODULE_CONFIG));
        else
            EXPECT_FALSE(sandbox.exists(MODULE_CONFIG));
    }
}

TEST_F(SiltaneTest, AGb2312FileIsUpdatedUnderItsOwnLabel)
{
    // "Sensor" and a last character whose bytes (B5 CF) end the value: read
    // as UTF-8, CF would take the closing quote, and the file would not open.
    const std::string title = "\xB4\xAB\xB8\xD0\xC6\xF7\xB5\xCF";
    const auto config = [&title](const std::string& detail) {
        const std::string item =
            "\t\t\t<ConfigItem moduleName=\"Sensor16\" title=\"" + title + "\" detail=\"" + detail + "\" />\n";
        return moduleConfigText(MODEL, codeNode(CODE, item), "gb2312");
    };
    m_sandbox.writeFile(MODULE_CONFIG, config("(isInfrared=2)"));
    m_sandbox.writeFile(GPIO38, "1\n");
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, run().out);
    const std::string written = moduleConfig();
    EXPECT_EQ(config("(isInfrared=2)" + NEW_INFRARED), written);
    const IconvRun decoded = runIconv("gb2312", "UTF-8", written);
    ASSERT_TRUE(decoded.ok) << decoded.out;
    EXPECT_NE(std::string::npos, decoded.out.find(" title=\"\xE4\xBC\xA0\xE6\x84\x9F\xE5\x99\xA8\xE8\xBF\xAA\" "))
        << decoded.out;
}

TEST_F(SiltaneTest, AFileWithoutDeclarationIsUpdatedWithItsBytesAsRead)
{
    // Corvane reads such a file as the UTF-8 it is (and leaves it so when it
    // converts one from GB2312): its bytes are written back as they were read.
    const std::string utf8 = "\xE4\xBC\xA0\xE6\x84\x9F\xE5\x99\xA8";
    const auto withoutDeclaration = [](const std::string& text) { return text.substr(text.find('\n') + 1); };
    const std::string detail = "(isInfrared=2)(name=" + utf8 + ")";
    m_sandbox.writeFile(MODULE_CONFIG, withoutDeclaration(configWithDetail(detail)));
    m_sandbox.writeFile(GPIO38, "1\n");
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, run().out);
    EXPECT_EQ(withoutDeclaration(configWithDetail(detail + NEW_INFRARED)), moduleConfig());

    // Bytes of another charset stay as they were read, with no label beside them.
    const std::string gb2312 = "(isInfrared=2)(name=\xB4\xAB\xB8\xD0\xC6\xF7)";
    m_sandbox.writeFile(MODULE_CONFIG, withoutDeclaration(configWithDetail(gb2312)));
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, run().out);
    EXPECT_EQ(withoutDeclaration(configWithDetail(gb2312 + NEW_INFRARED)), moduleConfig());
}

TEST_F(SiltaneTest, AsciiOrUtf8TextIsUpdatedWhateverTheDeclaration)
{
    const std::string utf8 = "\xE4\xBC\xA0\xE6\x84\x9F\xE5\x99\xA8";
    const struct
    {
        const char* encoding;
        std::string extra;
        const char* writtenEncoding;
    } cases[] = {
        {"gb2312", "", "utf-8"},
        {"utf-8", "(name=" + utf8 + ")", "utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        Sandbox sandbox;
        sandbox.writeFile(MACHINE_INFO, machineInfoText(MODEL, CODE));
        sandbox.writeFile(GPIO38, "1\n");
        const std::string detail = "(isInfrared=2)" + c.extra;
        sandbox.writeFile(MODULE_CONFIG, moduleConfigText(MODEL, codeNode("100002", moduleItem("Sensor16", detail)),
                                                          c.encoding));
        EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, sandbox.run(KW_PROGRAM_SILTANE).out);
        EXPECT_EQ(moduleConfigText(MODEL, codeNode("100002", moduleItem("Sensor16", detail + NEW_INFRARED)),
                                   c.writtenEncoding),
                  sandbox.readFile(MODULE_CONFIG));
    }
}

TEST_F(SiltaneTest, AFailedWriteIsReportedAsAFailure)
{
    // A full file system: the new file cannot be written beside the old one.
    m_sandbox.mountFileSystem("/hd1/moduleConfig", 64 * 1024);
    const std::string config = configWithDetail("(isInfrared=2)");
    m_sandbox.writeFile(MODULE_CONFIG, config);
    m_sandbox.writeFile(GPIO38, "1\n");
    m_sandbox.fillFileSystem("/hd1/moduleConfig/.filler");
    const SandboxResult result = run();
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + FAILED, result.out);
    EXPECT_EQ(LEFT_UNCHANGED + "it could not be written\n", result.err);
    EXPECT_EQ(config, moduleConfig());
}

// A module configuration that the configuration tool will not write back
// stays as it is, and Siltane says why; one that the tool will not even
// read as it stands is not read at all.
TEST_F(SiltaneTest, AFileTheToolWillNotWriteIsLeftUnchangedWithTheReason)
{
    const auto config = [](const std::string& encoding, const std::string& attributes, const std::string& text) {
        const std::string item = "\t\t\t<ConfigItem moduleName=\"Sensor16\"" + attributes +
                                 " detail=\"(isInfrared=2)\">" + text + "</ConfigItem>\n";
        return moduleConfigText(MODEL, codeNode(CODE, item), encoding);
    };
    const std::string NO_CHARACTER = "a character reference names no character\n";
    const std::string MISSPELT = "a character reference is not spelt as XML spells one\n";
    const std::string NOT_WRITTEN = "GPIO38_Value = 1\n" + UPDATE + FAILED;
    const struct
    {
        const char* name;
        std::string file;
        std::string out;
        std::string err;
    } cases[] = {
        // GB2312 bytes (D6 D0 CE C4) that the UTF-8 label does not describe.
        {"GB2312 bytes labelled utf-8", config("utf-8", " title=\"\xD6\xD0\xCE\xC4x\"", ""), NOT_WRITTEN,
         LEFT_UNCHANGED + "no charset label describes its bytes\n"},
        {"a text that begins with U+FEFF", config("utf-8", "", "\xEF\xBB\xBFx"), NOT_WRITTEN,
         LEFT_UNCHANGED + "its reading left out bytes of the file\n"},
        // Values the tool would hold as other than the file says are not read.
        {"a reference the byte-for-byte reading would cut", config("", " note=\"\xB5\xCF&#x4E2D;\"", ""),
         NO_RECORD + NO_NEED,
         NOT_OPENED + "a character reference above 0x7F would be held as a byte it does not name\n"},
        {"a reference whose digits wrap to U+00E9", config("utf-8", " r=\"caf&#x1000000E9;x\"", ""),
         NO_RECORD + NO_NEED, NOT_OPENED + NO_CHARACTER},
        {"a reference whose digits wrap to ')'", config("utf-8", " r=\"&#x100000029;\"", ""), NO_RECORD + NO_NEED,
         NOT_OPENED + NO_CHARACTER},
        {"a reference whose decimal digits wrap in 32 bits", config("utf-8", " r=\"&#4294967337;\"", ""),
         NO_RECORD + NO_NEED, NOT_OPENED + NO_CHARACTER},
        {"a reference to 0", config("utf-8", " r=\"a&#0;b\"", ""), NO_RECORD + NO_NEED, NOT_OPENED + NO_CHARACTER},
        {"a surrogate", config("utf-8", " r=\"&#xD800;\"", ""), NO_RECORD + NO_NEED, NOT_OPENED + NO_CHARACTER},
        // References the library reads up to the next ';', with other digits
        // than they spell: "-" (U+4E2D cut to a byte) for each of these.
        {"a second 'x' among the digits", config("gb2312", " note=\"\xB5\xCF&#xE9x4E2D;\"", ""), NO_RECORD + NO_NEED,
         NOT_OPENED + MISSPELT},
        {"a second '#' among the digits", config("gb2312", " note=\"&#12#20013;\"", ""), NO_RECORD + NO_NEED,
         NOT_OPENED + MISSPELT},
        {"a reference without its ';'", config("gb2312", " note=\"\xB5\xCF&#x4E2D&#x6587;\"", ""),
         NO_RECORD + NO_NEED, NOT_OPENED + MISSPELT},
        {"a reference that swallows the next attribute",
         config("utf-8", " note=\"&#x4E2D\" parameters=\"(zoom=&#x41;)\"", ""), NO_RECORD + NO_NEED,
         NOT_OPENED + MISSPELT},
        // D6 D6 and D0 D0 are GB2312 characters of their own.
        {"a reference inside a damaged character", config("gb2312", " note=\"\xD6&#x4E2D;\xD0\"", ""),
         NO_RECORD + NO_NEED,
         NOT_OPENED + "a character reference would read back as other characters with the bytes beside it\n"},
        // The library would label the file "GB" and GBK's bytes for U+4E4B.
        {"a reference in the label", config("GB&#x4E4B;", " note=\"&#x4E2D;\"", ""), NO_RECORD + NO_NEED,
         NOT_OPENED + "its declaration holds a character reference\n"},
        // In Big5 A4 5D is one character: the section goes on to the next "]]>".
        {"a CDATA section the library ends inside a character", config("big5", "", "<![CDATA[\xA4]]>]]>"),
         NOT_WRITTEN, LEFT_UNCHANGED + "a CDATA section was read as ending inside a character\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sandbox.writeFile(MODULE_CONFIG, c.file);
        m_sandbox.writeFile(GPIO38, "1\n");
        const SandboxResult result = run();
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
        EXPECT_EQ(c.file, moduleConfig());
    }
}

// A character reference in a gb2312 file is a character of GB2312 like the
// file's own: held and written back as GB2312 bytes (D6 D0 for U+4E2D).
TEST_F(SiltaneTest, AReferenceInAGb2312FileIsWrittenInGb2312)
{
    const auto config = [](const std::string& note, const std::string& detail) {
        const std::string item = "\t\t\t<ConfigItem moduleName=\"Sensor16\" note=\"" + note + "\" detail=\"" + detail +
                                 "\" />\n";
        return moduleConfigText(MODEL, codeNode(CODE, item), "gb2312");
    };
    m_sandbox.writeFile(MODULE_CONFIG, config("\xB5\xCF&#x4E2D;", "(isInfrared=2)"));
    m_sandbox.writeFile(GPIO38, "1\n");
    EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, run().out);
    EXPECT_EQ(config("\xB5\xCF\xD6\xD0", "(isInfrared=2)" + NEW_INFRARED), moduleConfig());
}

// A file of ASCII that spells its other characters as references is updated:
// an element text of nothing but references is no blank; where the file's
// charset has every character, they are written as its bytes under its
// label, and where it lacks one, the file is written as UTF-8 under a utf-8
// label, as tools that keep files 7-bit write them.
TEST_F(SiltaneTest, AnAsciiFileOfReferencesIsUpdated)
{
    const auto config = [](const std::string& encoding, const std::string& title, const std::string& text) {
        const std::string item = "\t\t\t<ConfigItem moduleName=\"Sensor16\" title=\"" + title +
                                 "\" detail=\"(isInfrared=2)\">" + text + "</ConfigItem>\n";
        return moduleConfigText(MODEL, codeNode(CODE, item), encoding);
    };
    const std::string shangXia = "&#x4E0A;&#x4E0B;"; // low bytes LF and VT: white space
    const struct
    {
        const char* name;
        std::string file;
        std::string written;
    } cases[] = {
        {"a GB2312 text of references", config("gb2312", "&#19977;", shangXia),
         config("gb2312", "\xC8\xFD", "\xC9\xCF\xCF\xC2")},
        {"a us-ascii file", config("us-ascii", "&#25668;&#20687;&#26426;", shangXia),
         config("utf-8", "\xE6\x91\x84\xE5\x83\x8F\xE6\x9C\xBA", "\xE4\xB8\x8A\xE4\xB8\x8B")},
        {"a character GB2312 lacks", config("gb2312", "&#xA9; 2026", "&#x20AC;"),
         config("utf-8", "\xC2\xA9 2026", "\xE2\x82\xAC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sandbox.writeFile(MODULE_CONFIG, c.file);
        m_sandbox.writeFile(GPIO38, "1\n");
        const SandboxResult result = run();
        EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + SUCCESS, result.out);
        EXPECT_EQ("", result.err);
        const std::string written = moduleConfig();
        const std::string expected = c.written;
        EXPECT_EQ(expected.substr(0, expected.find("(isInfrared=2)") + 14) + NEW_INFRARED +
                      expected.substr(expected.find("(isInfrared=2)") + 14),
                  written);
    }
}

// Corvane edits the same file without a lock: the module configuration may
// change between the reader's look and the update's open. An update that no
// longer opens it leaves it as it is now, and says why.
TEST_F(SiltaneTest, AFileThatNoLongerOpensForTheUpdateIsLeftUnchangedWithTheReason)
{
    // The GPIO state is a named pipe here: the run waits at it, after the
    // reader found the infrared module and before the update opens the file,
    // until the test has changed the file and writes the line's level.
    m_sandbox.makeFolder("/proc/gio");
    const std::string gpio = m_sandbox.hostPath(GPIO38);
    ASSERT_EQ(0, mkfifo(gpio.c_str(), 0644));
    const struct
    {
        const char* what;
        std::string changedTo; // empty: the file is removed
        std::string reason;
    } cases[] = {
        {"removed", "", "it is missing, empty or cannot be read"},
        {"not well-formed", "<Configure name=\"ModuleConfig\"><broken",
         "it does not parse: Failed to read Element name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_sandbox.writeFile(MODULE_CONFIG, configWithDetail("(isInfrared=2)"));
        std::future<SandboxResult> running = std::async(std::launch::async, [this] { return run(); });
        // A writer that does not wait opens only once the run has the pipe open for reading.
        int writer = -1;
        const bool reached = eventually(
            [&] {
                writer = open(gpio.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer >= 0;
            },
            20000);
        if (c.changedTo.empty())
            unlink(m_sandbox.hostPath(MODULE_CONFIG).c_str());
        else
            m_sandbox.writeFile(MODULE_CONFIG, c.changedTo);
        if (reached) {
            EXPECT_EQ(2, write(writer, "1\n", 2));
            close(writer);
        }
        const SandboxResult result = running.get();
        ASSERT_TRUE(reached) << result.out;
        EXPECT_EQ(0, result.status) << result.err;
        EXPECT_EQ("GPIO38_Value = 1\n" + UPDATE + FAILED, result.out);
        EXPECT_EQ(LEFT_UNCHANGED + c.reason + "\n", result.err);
        if (c.changedTo.empty())
            EXPECT_FALSE(m_sandbox.exists(MODULE_CONFIG));
        else
            EXPECT_EQ(c.changedTo, moduleConfig());
    }
}
