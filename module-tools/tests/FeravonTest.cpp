// Feravon run as built, in a sandbox: the machine information, the module
// configuration and the copy list are files of the sandbox's world, and the
// command service runs the copies with the real /bin/sh and cp inside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "CommandService.h"
#include "LogLines.h"
#include "ModuleToolsWorld.h"
#include "Sandbox.h"
#include "TestFiles.h"

namespace
{
using Commands = std::vector<std::string>;

const std::string CODE = "100001";
const std::string SOURCE_DIR = "/hd1/moduleConfig/sensor/16/";
const std::string DEST_DIR = "/mnt/mtd/code/";
const std::string FAILED = "parseAndExecute failed\n";
const std::string UNREADABLE = "it is missing, empty or cannot be read";

/// The line that names a file that did not open, with the tool's reason:
/// like every reason Feravon adds, on standard error, never on standard output.
std::string notOpened(const std::string& path, const std::string& reason)
{
    return path + " did not open: " + reason + "\n";
}

/// The copy list: root nodes, each "<Configure name=... force=...>...</Configure>".
std::string copyListText(const std::string& rootNodes)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Configure name=\"SensorFileCopy\">\n" + rootNodes +
           "</Configure>\n";
}

std::string copyItem(const std::string& source, const std::string& dest)
{
    return "<ConfigItem source=\"" + source + "\" dest=\"" + dest + "\"/>\n";
}

std::string sensorTypeNode(const std::string& force, const std::string& typeNodes)
{
    return "<Configure name=\"SensorType\" force=\"" + force + "\">\n" + typeNodes + "</Configure>\n";
}

std::string typeNode(const std::string& type, const std::string& items)
{
    return "<Configure name=\"" + type + "\">\n" + items + "</Configure>\n";
}

/// A gb2312 copy list of one file of sensor type 16, its name as the list spells it.
std::string gb2312CopyList(const std::string& spelt)
{
    return "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Configure name=\"SensorFileCopy\">\n" +
           sensorTypeNode("true", typeNode("16", copyItem(SOURCE_DIR + spelt, DEST_DIR + spelt))) + "</Configure>\n";
}

/// The copy into the temporary file beside the destination, its process id as "<pid>".
std::string copyLine(const std::string& name)
{
    return "cp " + SOURCE_DIR + name + " " + DEST_DIR + "." + name + ".tmp<pid>";
}

std::string failedLine(const std::string& name)
{
    return "copy failed, not changed: " + SOURCE_DIR + name + " -> " + DEST_DIR + name + "\n";
}

/// Command lines with the process id of their temporary files as "<pid>".
std::string withoutPid(const std::string& text)
{
    static const std::regex temporary("\\.tmp[0-9]+");
    return std::regex_replace(text, temporary, ".tmp<pid>");
}

Commands withoutPid(const Commands& commands)
{
    Commands out;
    for (const std::string& command : commands)
        out.push_back(withoutPid(command));
    return out;
}

/// The module configuration: under QAR540, the code node's modules.
std::string moduleConfigFor(const std::string& codeNodeName, const std::string& items)
{
    return moduleConfigText("QAR540", codeNode(codeNodeName, items));
}

class FeravonTest : public ::testing::Test
{
protected:
    FeravonTest()
    {
        m_sandbox.writeFile(MACHINE_INFO, machineInfoText("IPC3200", CODE));
        m_sandbox.writeFile(MODULE_CONFIG, moduleConfigFor("100001,100002", moduleItem("Sensor16", "")));
        m_sandbox.writeFile(SOURCE_DIR + "a.bin", "sensor table A");
        m_sandbox.writeFile(SOURCE_DIR + "b.bin", "sensor table B");
        m_sandbox.makeFolder(DEST_DIR);
    }

    /// A copy list of a.bin and b.bin for sensor type 16, and c.bin for type 7.
    void writeCopyList(const std::string& force)
    {
        m_sandbox.writeFile(SENSOR_FILE_COPY,
                            copyListText(sensorTypeNode(
                                force, typeNode("16", copyItem(SOURCE_DIR + "a.bin", DEST_DIR + "a.bin") +
                                                          copyItem(SOURCE_DIR + "b.bin", DEST_DIR + "b.bin")) +
                                           typeNode("7", copyItem(SOURCE_DIR + "c.bin", DEST_DIR + "c.bin")))));
    }

    /// Runs Feravon; its output with the process ids of its temporary files as "<pid>".
    SandboxResult run() const
    {
        SandboxResult result = m_sandbox.run(KW_PROGRAM_FERAVON);
        result.out = withoutPid(result.out);
        return result;
    }
    std::string dest(const std::string& name) const
    {
        return m_sandbox.exists(DEST_DIR + name) ? m_sandbox.readFile(DEST_DIR + name) : "<none>";
    }

    Sandbox m_sandbox;
};
} // namespace

TEST_F(FeravonTest, ForceTrueCopiesEveryFileOfTheTypeOnEveryRun)
{
    CommandService service(m_sandbox);
    writeCopyList("true");
    m_sandbox.writeFile(DEST_DIR + "b.bin", "old B");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const SandboxResult result = run();
        EXPECT_EQ(1, result.status) << result.err;
        EXPECT_EQ(copyLine("a.bin") + "\n" + copyLine("b.bin") + "\n", result.out);
        EXPECT_EQ("sensor table A", dest("a.bin"));
        EXPECT_EQ("sensor table B", dest("b.bin"));
        EXPECT_EQ("<none>", dest("c.bin"));
    }
    EXPECT_EQ((Commands{copyLine("a.bin"), copyLine("b.bin"), copyLine("a.bin"), copyLine("b.bin")}),
              withoutPid(service.commands()));
}

TEST_F(FeravonTest, ForceFalseCopiesOnlyMissingFilesAndASecondRunNothing)
{
    CommandService service(m_sandbox);
    writeCopyList("false");
    m_sandbox.writeFile(DEST_DIR + "b.bin", "old B");
    const SandboxResult first = run();
    EXPECT_EQ(1, first.status) << first.err;
    EXPECT_EQ(copyLine("a.bin") + "\n", first.out);
    EXPECT_EQ("sensor table A", dest("a.bin"));
    EXPECT_EQ("old B", dest("b.bin"));

    const SandboxResult second = run();
    EXPECT_EQ(1, second.status);
    EXPECT_EQ("", second.out);
    EXPECT_EQ((Commands{copyLine("a.bin")}), withoutPid(service.commands()));
}

// Both files in GB2312, with values whose last bytes (B5 CF) a UTF-8 reading
// would take the closing quote with: read as they stand.
TEST_F(FeravonTest, Gb2312FilesAreReadAsTheyStand)
{
    CommandService service(m_sandbox);
    const std::string title = " title=\"\xB5\xCF\"";
    const std::string item = "\t\t\t<ConfigItem" + title + " moduleName=\"Sensor16\" detail=\"\" />\n";
    m_sandbox.writeFile(MODULE_CONFIG, moduleConfigText("QAR540", codeNode(CODE, item), "gb2312"));
    const std::string copies = sensorTypeNode("true", typeNode("16", copyItem(SOURCE_DIR + "a.bin", DEST_DIR + "a.bin")));
    m_sandbox.writeFile(SENSOR_FILE_COPY, "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Configure name=\"SensorFileCopy\"" +
                                              title + ">\n" + copies + "</Configure>\n");
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ(copyLine("a.bin") + "\n", result.out);
    EXPECT_EQ("sensor table A", dest("a.bin"));
}

TEST_F(FeravonTest, NamesWithBlanksAndShellCharactersAreCopiedAsThemselves)
{
    CommandService service(m_sandbox);
    const std::string source = "/hd1/moduleConfig/sensor 16/lens table.bin";
    const std::string blanks = DEST_DIR + "lens table.bin";
    const std::string shellCharacters = DEST_DIR + "it's; $(id) *.bin";
    m_sandbox.writeFile(source, "lens table");
    m_sandbox.writeFile(SENSOR_FILE_COPY, copyListText(sensorTypeNode(
                                              "true", typeNode("16", copyItem(source, blanks) +
                                                                         copyItem(source, shellCharacters)))));
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ("cp '/hd1/moduleConfig/sensor 16/lens table.bin' '/mnt/mtd/code/.lens table.bin.tmp<pid>'\n"
              "cp '/hd1/moduleConfig/sensor 16/lens table.bin' '/mnt/mtd/code/.it'\\''s; $(id) *.bin.tmp<pid>'\n",
              result.out);
    EXPECT_EQ("lens table", m_sandbox.readFile(blanks));
    EXPECT_EQ("lens table", m_sandbox.readFile(shellCharacters));
    EXPECT_EQ(2u, service.commands().size());
}

TEST_F(FeravonTest, WithoutTheCommandServiceTheCopiesAreTriedAndTheRunEnds)
{
    CommandService service(m_sandbox, CommandService::Mode::Absent);
    writeCopyList("true");
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(copyLine("a.bin") + "\n" + copyLine("b.bin") + "\n", result.out);
    EXPECT_TRUE(writtenInOrder(result.err, {"connect_to_local_md", failedLine("a.bin"), "connect_to_local_md",
                                            failedLine("b.bin")}));
    EXPECT_EQ("<none>", dest("a.bin"));
    EXPECT_EQ("<none>", dest("b.bin"));
}

// A copy cut short by a full file system leaves no partial destination, so
// a later run without force copies it again, whole, once there is room.
TEST_F(FeravonTest, ACopyCutShortLeavesNothingAndTheNextRunCopiesAgain)
{
    const std::string small = "/hd1/sensor/";
    const std::string table(256 * 1024, 't');
    m_sandbox.writeFile(SOURCE_DIR + "a.bin", table);
    m_sandbox.mountFileSystem(small, 320 * 1024);
    m_sandbox.writeFile(small + "filler", std::string(256 * 1024, 'f')); // 64 KiB left
    m_sandbox.writeFile(SENSOR_FILE_COPY, copyListText(sensorTypeNode(
                                              "false", typeNode("16", copyItem(SOURCE_DIR + "a.bin", small + "a.bin")))));
    CommandService service(m_sandbox);
    const std::string copy = "cp " + SOURCE_DIR + "a.bin " + small + ".a.bin.tmp<pid>\n";

    const SandboxResult cut = run();
    EXPECT_EQ(copy, cut.out);
    EXPECT_EQ("copy failed, not changed: " + SOURCE_DIR + "a.bin -> " + small + "a.bin\n", cut.err);
    EXPECT_EQ(std::set<std::string>{"filler"}, listDirectory(m_sandbox.hostPath(small)));

    std::remove(m_sandbox.hostPath(small + "filler").c_str());
    const SandboxResult again = run();
    EXPECT_EQ(copy, again.out);
    EXPECT_EQ("", again.err);
    EXPECT_TRUE(m_sandbox.readFile(small + "a.bin") == table);
}

// A copy reaches the file that cp would write: within a destination folder
// the file of the source's name, through a link the file it names.
TEST_F(FeravonTest, CopiesReachTheFileCpWouldWrite)
{
    CommandService service(m_sandbox);
    m_sandbox.writeFile(DEST_DIR + "real.bin", "old");
    ASSERT_EQ(0, symlink("real.bin", m_sandbox.hostPath(DEST_DIR + "link.bin").c_str()));
    m_sandbox.writeFile(SENSOR_FILE_COPY,
                        copyListText(sensorTypeNode("true", typeNode("16", copyItem(SOURCE_DIR + "a.bin", DEST_DIR) +
                                                                                 copyItem(SOURCE_DIR + "b.bin",
                                                                                          DEST_DIR + "link.bin")))));
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ("sensor table A", dest("a.bin")) << result.out;
    EXPECT_EQ("sensor table B", dest("real.bin")) << result.out;
    EXPECT_TRUE(std::filesystem::is_symlink(m_sandbox.hostPath(DEST_DIR + "link.bin")));
}

TEST_F(FeravonTest, EachRootNodeHasItsOwnForce)
{
    CommandService service(m_sandbox);
    // "yes" is no truth value: the node's force is false, not the true of
    // the node before it, so the existing destination is kept.
    m_sandbox.writeFile(SENSOR_FILE_COPY,
                        copyListText("<Configure name=\"Other\" force=\"true\"/>\n" +
                                     sensorTypeNode("yes", typeNode("16", copyItem(SOURCE_DIR + "a.bin", DEST_DIR + "a.bin") +
                                                                              copyItem(SOURCE_DIR + "b.bin", DEST_DIR + "b.bin")))));
    m_sandbox.writeFile(DEST_DIR + "b.bin", "old B");
    EXPECT_EQ(copyLine("a.bin") + "\n", run().out);
    EXPECT_EQ("old B", dest("b.bin"));
    EXPECT_EQ((Commands{copyLine("a.bin")}), withoutPid(service.commands()));
}

TEST_F(FeravonTest, ARootNodeWithoutForceStopsTheWork)
{
    CommandService service(m_sandbox);
    m_sandbox.writeFile(SENSOR_FILE_COPY,
                        copyListText("<Configure name=\"Other\"/>\n" +
                                     sensorTypeNode("true", typeNode("16", copyItem(SOURCE_DIR + "a.bin", DEST_DIR + "a.bin")))));
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status);
    EXPECT_EQ("pRootNodeList[0] getProperty force failed" + FAILED, result.out);
    EXPECT_TRUE(service.commands().empty());
    EXPECT_EQ("<none>", dest("a.bin"));
}

TEST_F(FeravonTest, IncompleteItemsAndCommandsThatDoNotFitAreSkipped)
{
    CommandService service(m_sandbox);
    const std::string longName = std::string(60, 'n') + ".bin";
    m_sandbox.writeFile(SOURCE_DIR + longName, "long");
    m_sandbox.writeFile(SENSOR_FILE_COPY,
                        copyListText(sensorTypeNode(
                            "true", typeNode("16", "<ConfigItem source=\"" + SOURCE_DIR + "b.bin\"/>\n" +
                                                       copyItem(SOURCE_DIR + longName, DEST_DIR + longName) +
                                                       copyItem(SOURCE_DIR + "a.bin", DEST_DIR + "a.bin")))));
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(copyLine("a.bin") + "\n", result.out);
    EXPECT_EQ("SensorType 16 item[0] has no source or dest, skipped\n"
              "copy command too long, not run: " + SOURCE_DIR + longName + " -> " + DEST_DIR + longName + "\n",
              result.err);
    EXPECT_EQ((Commands{copyLine("a.bin")}), withoutPid(service.commands()));
    EXPECT_EQ("<none>", dest(longName));
    EXPECT_EQ("<none>", dest("b.bin"));
}

TEST_F(FeravonTest, TheSensorTypeIsTheFirstModuleOfTheHardwareCode)
{
    const struct
    {
        const char* what;
        std::string machineInfo;
        std::string moduleConfig;
        const char* copied; // the file copied, or null for none
    } cases[] = {
        {"code within a list", machineInfoText("IPC3200", "100002"), moduleConfigFor("100001,100002", moduleItem("Sensor16", "")), "a.bin"},
        {"first of two modules", machineInfoText("IPC3200", CODE),
         moduleConfigFor("100001", moduleItem("Sensor16", "") + moduleItem("Sensor7", "")), "a.bin"},
        {"other type", machineInfoText("IPC3200", CODE), moduleConfigFor("100001", moduleItem("Sensor7", "")), "c.bin"},
        // A code shorter than six characters ends at the line end.
        {"short code, CR LF", machineInfoText("IPC3200", "10001", "\r\n"), moduleConfigFor("10001", moduleItem("Sensor16", "")), "a.bin"},
        {"short code, LF", machineInfoText("IPC3200", "10001"), moduleConfigFor("10001", moduleItem("Sensor16", "")), "a.bin"},
        // No module record for the code: nothing to copy.
        {"no node for the code", machineInfoText("IPC3200", "999999"), moduleConfigFor("100001", moduleItem("Sensor16", "")), nullptr},
        {"module without its node", machineInfoText("IPC3200", CODE), moduleConfigFor("100001", moduleItem("Missing", "")), nullptr},
        {"empty hardware code", machineInfoText("IPC3200", ""), moduleConfigFor("100001", moduleItem("Sensor16", "")), nullptr},
        {"no hardware code", "DeviceType=3\n", moduleConfigFor("100001", moduleItem("Sensor16", "")), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox sandbox;
        CommandService service(sandbox);
        sandbox.writeFile(MACHINE_INFO, c.machineInfo);
        sandbox.writeFile(MODULE_CONFIG, c.moduleConfig);
        for (const char* name : {"a.bin", "c.bin"})
            sandbox.writeFile(SOURCE_DIR + name, name);
        sandbox.makeFolder(DEST_DIR);
        sandbox.writeFile(SENSOR_FILE_COPY,
                          copyListText(sensorTypeNode("true", typeNode("16", copyItem(SOURCE_DIR + "a.bin", DEST_DIR + "a.bin")) +
                                                                  typeNode("7", copyItem(SOURCE_DIR + "c.bin", DEST_DIR + "c.bin")))));
        const SandboxResult result = sandbox.run(KW_PROGRAM_FERAVON);
        EXPECT_EQ(1, result.status) << result.err;
        if (c.copied != nullptr) {
            EXPECT_EQ(copyLine(c.copied) + "\n", withoutPid(result.out));
            EXPECT_EQ(c.copied, sandbox.readFile(DEST_DIR + c.copied));
        } else {
            EXPECT_EQ("", result.out);
            EXPECT_TRUE(service.commands().empty());
        }
    }
}

TEST_F(FeravonTest, MissingInputsEndTheRun)
{
    CommandService service(m_sandbox);
    const SandboxResult noList = run();
    EXPECT_EQ(1, noList.status);
    EXPECT_EQ("open sensor.xml failed\n" + FAILED, noList.out);
    EXPECT_EQ(notOpened(SENSOR_FILE_COPY, UNREADABLE), noList.err);

    writeCopyList("true");
    m_sandbox.writeFile(MODULE_CONFIG, "");
    const SandboxResult emptyModuleConfig = run();
    EXPECT_EQ("", emptyModuleConfig.out);
    EXPECT_EQ(notOpened(MODULE_CONFIG, UNREADABLE), emptyModuleConfig.err);
    m_sandbox.writeFile(MACHINE_INFO, "");
    const SandboxResult noCode = run();
    EXPECT_EQ("", noCode.out);
    EXPECT_EQ("", noCode.err);
    Sandbox noModuleConfig;
    noModuleConfig.writeFile(MACHINE_INFO, machineInfoText("IPC3200", CODE));
    const SandboxResult missing = noModuleConfig.run(KW_PROGRAM_FERAVON);
    EXPECT_EQ("open failed\n", missing.out);
    EXPECT_EQ(notOpened(MODULE_CONFIG, UNREADABLE), missing.err);
    EXPECT_TRUE(service.commands().empty());
}

// A character reference is a character of the file's own charset: in a
// gb2312 copy list "/…/\xC3\xB3&#x4E2D;.bin" names the file whose GB2312 name
// is C3 B3 D6 D0 (C3 B3 happens to be UTF-8 too), never the one named by the
// UTF-8 of the reference beside it; and a reference in a value of a gb2312
// module configuration that nothing reads leaves it readable.
TEST_F(FeravonTest, AReferenceNamesACharacterOfTheFilesCharset)
{
    CommandService service(m_sandbox);
    const std::string gbName = "\xC3\xB3\xD6\xD0.bin";
    m_sandbox.writeFile(SOURCE_DIR + gbName, "sensor table GB2312");
    m_sandbox.writeFile(SOURCE_DIR + "\xC3\xB3\xE4\xB8\xAD.bin", "sensor table UTF-8");
    const std::string item = "\t\t\t<ConfigItem alias=\"A&#x4E2D;\" moduleName=\"Sensor16\" detail=\"\" />\n";
    m_sandbox.writeFile(MODULE_CONFIG, moduleConfigText("QAR540", codeNode(CODE, item), "gb2312"));
    const std::string spelt = "\xC3\xB3&#x4E2D;.bin";
    m_sandbox.writeFile(SENSOR_FILE_COPY,
                        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<Configure name=\"SensorFileCopy\">\n" +
                            sensorTypeNode("true", typeNode("16", copyItem(SOURCE_DIR + spelt, DEST_DIR + spelt))) +
                            "</Configure>\n");
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ(1u, service.commands().size()) << result.out;
    EXPECT_EQ("sensor table GB2312", dest(gbName)) << result.out;
    EXPECT_EQ("<none>", dest("\xC3\xB3\xE4\xB8\xAD.bin"));
}

// A copy list of ASCII that spells a character its gb2312 label lacks as a
// reference (U+00A9) is held as UTF-8, as strict readers read it: it names
// the file whose name is that UTF-8.
TEST_F(FeravonTest, AnAsciiCopyListNamesACharacterItsCharsetLacksInUtf8)
{
    CommandService service(m_sandbox);
    m_sandbox.writeFile(SOURCE_DIR + "\xC2\xA9.bin", "sensor table (c)");
    m_sandbox.writeFile(SENSOR_FILE_COPY, gb2312CopyList("&#xA9;.bin"));
    const SandboxResult result = run();
    EXPECT_EQ(1, result.status) << result.err;
    EXPECT_EQ(1u, service.commands().size()) << result.out;
    EXPECT_EQ("", result.err);
    EXPECT_EQ("sensor table (c)", dest("\xC2\xA9.bin"));
}

// Each file that does not open is named with the configuration tool's
// reason on standard error; standard output holds the program's own
// message for it alone.
TEST_F(FeravonTest, AFileThatDoesNotOpenIsNamedWithTheReason)
{
    CommandService service(m_sandbox);
    const std::string notWellFormed = "<Configure name=\"x\"><broken";
    const std::string withoutName = "<Configure><Configure name=\"QAR540\"/></Configure>\n";
    const std::string notParsed = "it does not parse: Failed to read Element name";
    const std::string notConfiguration = "its root is not \"Configure\" with a \"name\"";
    const std::string misspelt = "a character reference is not spelt as XML spells one";
    for (const std::string name : {"\xB5\xCF-.bin", "-.bin"})
        m_sandbox.writeFile(SOURCE_DIR + name, "a file the list does not name");
    const struct
    {
        const char* what;
        std::string file;
        std::string content;
        std::string out;
        std::string err;
    } cases[] = {
        {"module configuration not well-formed", MODULE_CONFIG, notWellFormed, "",
         notOpened(MODULE_CONFIG, notParsed)},
        {"module configuration without root name", MODULE_CONFIG, withoutName, "",
         notOpened(MODULE_CONFIG, notConfiguration)},
        {"copy list not well-formed", SENSOR_FILE_COPY, notWellFormed, "open sensor.xml failed\n" + FAILED,
         notOpened(SENSOR_FILE_COPY, notParsed)},
        {"copy list without root name", SENSOR_FILE_COPY, withoutName, "open sensor.xml failed\n" + FAILED,
         notOpened(SENSOR_FILE_COPY, notConfiguration)},
        // The library would read "\xB5\xCF-.bin" and "-.bin" (U+4E2D cut to a
        // byte, the digits after the last 'x' before the next ';').
        {"copy list with a second 'x' among a reference's digits", SENSOR_FILE_COPY,
         gb2312CopyList("\xB5\xCF&#xE9x4E2D;.bin"), "open sensor.xml failed\n" + FAILED,
         notOpened(SENSOR_FILE_COPY, misspelt)},
        {"copy list with a reference without its ';'", SENSOR_FILE_COPY, gb2312CopyList("&#x4E2D&#x4E2D;.bin"),
         "open sensor.xml failed\n" + FAILED, notOpened(SENSOR_FILE_COPY, misspelt)},
    };
    const std::string moduleConfig = m_sandbox.readFile(MODULE_CONFIG);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_sandbox.writeFile(MODULE_CONFIG, moduleConfig);
        writeCopyList("true");
        m_sandbox.writeFile(c.file, c.content);
        const SandboxResult result = run();
        EXPECT_EQ(1, result.status) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
    EXPECT_TRUE(service.commands().empty());
    EXPECT_EQ("<none>", dest("a.bin"));
}
