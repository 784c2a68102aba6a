// The infrared updater's edit of the module configuration and the GPIO state
// byte, on files in a scoped folder or, for a full file system, in a world.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "InfraredUpdater.h"
#include "ModuleToolsWorld.h"
#include "Privileges.h"
#include "Sandbox.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "gpio_state.h"

namespace
{
const std::string TEXT = "(new=1)";


class AppendModuleDetailTest : public ::testing::Test
{
protected:
    std::string path() const { return m_dir.file("moduleConfig.xml"); }

    /// Writes a configuration of the model "M" with these code nodes.
    std::string write(const std::string& codeNodes) const
    {
        const std::string text = moduleConfigText("M", codeNodes);
        writeBytes(path(), text);
        return text;
    }

    int append(const std::string& code, const std::string& model = "M")
    {
        return m_updater.appendModuleDetail(path(), model, code, TEXT);
    }

    ScopedTempDir m_dir;
    InfraredUpdater m_updater;
};

TEST_F(AppendModuleDetailTest, AppendsToEveryItemOfEveryNodeThatContainsTheCode)
{
    write(codeNode("1,2", moduleItem("Sensor16", "(a=1)") + moduleItem("Lens", "")) +
          codeNode("3", moduleItem("Sensor7", "(c=3)")) +
          codeNode("2,4", moduleItem("Sensor7", "(d=4)") + moduleItem("Lens", "(e=5)")));
    EXPECT_EQ(1, append("2"));
    EXPECT_EQ(moduleConfigText("M", codeNode("1,2", moduleItem("Sensor16", "(a=1)" + TEXT) + moduleItem("Lens", TEXT)) +
                                        codeNode("3", moduleItem("Sensor7", "(c=3)")) +
                                        codeNode("2,4", moduleItem("Sensor7", "(d=4)" + TEXT) +
                                                            moduleItem("Lens", "(e=5)" + TEXT))),
              readBytes(path()));
}

TEST_F(AppendModuleDetailTest, LeavesDetailsThatCarryTheNewInfraredKey)
{
    const std::string carrying = std::string("(x=1)(") + InfraredUpdater::NEW_INFRARED_KEY + "=0)";
    write(codeNode("1", moduleItem("Sensor16", carrying) + moduleItem("Lens", "(a=1)")));
    EXPECT_EQ(1, append("1"));
    EXPECT_EQ(moduleConfigText("M", codeNode("1", moduleItem("Sensor16", carrying) + moduleItem("Lens", "(a=1)" + TEXT))),
              readBytes(path()));
    // Once every detail carries it, nothing is written: not even the layout changes.
    const std::string allCarrying = "<?xml version=\"1.0\"?>\n<Configure name=\"\"> <Configure name=\"M\">"
                                    "<Configure name=\"1\"><ConfigItem moduleName=\"Lens\" detail=\"" +
                                    carrying + "\"/></Configure></Configure></Configure>";
    writeBytes(path(), allCarrying);
    EXPECT_EQ(1, append("1"));
    EXPECT_EQ(allCarrying, readBytes(path()));
}

TEST_F(AppendModuleDetailTest, NoMatchingNodeIsSuccessWithTheFileUntouched)
{
    const std::string before = write(codeNode("1", moduleItem("Sensor16", "(a=1)")));
    EXPECT_EQ(1, append("9"));
    EXPECT_EQ(before, readBytes(path()));
}

TEST_F(AppendModuleDetailTest, FailuresLeaveTheFileAsItWas)
{
    const struct
    {
        const char* what;
        std::string codeNodes;
        const char* code;
        const char* model;
    } cases[] = {
        // The first node is edited in memory before the second fails.
        {"matching node without items", codeNode("1", moduleItem("Sensor16", "")) + codeNode("1b", ""), "1", "M"},
        {"item without detail",
         codeNode("1", moduleItem("Sensor16", "") + "\t\t\t<ConfigItem moduleName=\"Lens\" />\n"), "1", "M"},
        {"no such model", codeNode("1", moduleItem("Sensor16", "")), "1", "N"},
        // The text would close that group: its parameters would never be
        // read, and each run would append them again.
        {"detail with an open group", codeNode("1", moduleItem("Sensor16", "") + moduleItem("Lens", "(a=1)(b")), "1", "M"},
        // An empty code is contained in every name: it is no code at all.
        {"empty code", codeNode("1", moduleItem("Sensor16", "")), "", "M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = write(c.codeNodes);
        EXPECT_EQ(0, append(c.code, c.model));
        EXPECT_EQ(before, readBytes(path()));
    }
    EXPECT_EQ(0, m_updater.appendModuleDetail(m_dir.file("missing.xml"), "M", "1", TEXT));
    EXPECT_FALSE(fileExists(m_dir.file("missing.xml")));
}

TEST(AppendModuleDetail, AFailedWriteIsAFailure)
{
    SKIP_UNLESS_MOUNTS_ALLOWED();
    // A full file system: the new file cannot be written beside the old one.
    Sandbox world;
    world.mountFileSystem("/hd1", 64 * 1024);
    const std::string before = moduleConfigText("M", codeNode("1", moduleItem("Sensor16", "(a=1)")));
    world.writeFile(MODULE_CONFIG, before);
    const std::string filler = world.hostPath("/hd1/.filler");
    world.fillFileSystem("/hd1/.filler");
    InfraredUpdater updater;
    EXPECT_EQ(0, updater.appendModuleDetail(world.hostPath(MODULE_CONFIG), "M", "1", TEXT));
    EXPECT_EQ(before, world.readFile(MODULE_CONFIG));
    // The same edit once there is room.
    unlink(filler.c_str());
    EXPECT_EQ(1, updater.appendModuleDetail(world.hostPath(MODULE_CONFIG), "M", "1", TEXT));
    EXPECT_EQ(moduleConfigText("M", codeNode("1", moduleItem("Sensor16", "(a=1)" + TEXT))), world.readFile(MODULE_CONFIG));
}

TEST(GpioState, TheFirstByteIsTheLevelAsADecimalDigit)
{
    const struct
    {
        std::string content;
        int level;
    } cases[] = {{"1\n", 1}, {"0\n", 0}, {"9", 9}, {"12", 1}, {"", 0},      {"x", 0},
                 {" 1", 0},  {"\n", 0},  {"/", 0}, {":", 0},  {"\xB1", 0}, {std::string(1, '\0') + "1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.level, gpioLevelOf(c.content)) << c.content;

    ScopedTempDir dir;
    int level = 42;
    EXPECT_EQ(0, readGpioLevel(dir.file("gio38"), level));
    EXPECT_EQ(42, level);
    writeBytes(dir.file("gio38"), "5\n");
    EXPECT_EQ(1, readGpioLevel(dir.file("gio38"), level));
    EXPECT_EQ(5, level);
    writeBytes(dir.file("gio38"), "");
    EXPECT_EQ(1, readGpioLevel(dir.file("gio38"), level));
    EXPECT_EQ(0, level);
}
} // namespace
