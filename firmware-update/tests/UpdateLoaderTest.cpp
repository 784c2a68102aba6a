/*
 * Tests loading of update configurations, reading of image fields and readLong32. Each fixture
 * test gets a scoped folder holding a 64-byte fw.bin, with version bytes at 0x10 and hardware
 * bytes at 0x20. writeConfig writes MCUUpdate.xml there from attribute lists. load runs the loader
 * on it and keeps whatever it printed. The cases cover reading the parameters and items, turning
 * non-boolean flags into false, failing the whole load when something is missing or malformed,
 * refusing very deep nesting, skipping unpreparable images with a reason, the edges of offset
 * reads, and number parsing.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "FirmwareImage.h"
#include "NumberText.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "UpdateConfig.h"
#include "UpdateConfigText.h"
#include "UpdateImageFile.h"
#include "UpdateLoader.h"

// The update configuration and the image information read from the images,
// in a scoped folder.

namespace
{
const std::vector<unsigned char> VERSION_BYTES{0x01, 0x02, 0x03};
const std::vector<unsigned char> HARDWARE_BYTES{0x0A, 0x0B, 0x0C};

class UpdateLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every later path is built from this folder, so a folder that was not created stops the
        // test here.
        ASSERT_FALSE(m_dir.path().empty());
        // Version bytes at 0x10, hardware information at 0x20.
        writeXmodemImage(m_dir.file("fw.bin"), firmwareImage(64, 0x10, VERSION_BYTES, 0x20, HARDWARE_BYTES));
    }

    // Each call overwrites the same MCUUpdate.xml.
    std::string writeConfig(const std::vector<XmlAttributes>& items, const XmlAttributes& param = updateParam("/dev/ttyS1"))
    {
        const std::string path = m_dir.file("MCUUpdate.xml");
        writeBytes(path, updateConfigText(param, items));
        return path;
    }

    /// Loads the configuration with the scoped folder as the image directory.
    /// Loads the configuration with the scoped folder as the image directory;
    /// what it printed goes to m_printed.
    int load(UpdateLoader& loader, const std::vector<XmlAttributes>& items)
    {
        const std::string path = writeConfig(items);
        CapturedOutput captured;
        const int result = loader.load(path);
        m_printed = captured.text();
        return result;
    }

    // Has the trailing "/", so image names can be appended directly.
    std::string imageDir() const { return m_dir.path() + "/"; }

    ScopedTempDir m_dir;
    std::string m_printed;
};

XmlAttributes fwItem(const XmlAttributes& optional = {}, int hardwareInfoLength = 3)
{
    // Positions read as hexadecimal: "10" is the version at 0x10, and "0x20" is the hardware
    // bytes.
    return updateItem(2, "MainMCU", "fw.bin", "10", "0x20", hardwareInfoLength, optional);
}
} // namespace

TEST_F(UpdateLoaderTest, ReadsTheParametersAndPreparesEachImage)
{
    UpdateLoader loader(imageDir());
    ASSERT_EQ(1, load(loader, {fwItem({{"hardwareInfoMask", "ff00f0"}, {"ForceUpdate", "true"}, {"HigherVersion", "true"}}),
                               updateItem(3, "PowerMCU", "fw.bin", "0x10", "20", 0)}));
    const UpdateParam& param = loader.getParam();
    EXPECT_EQ("/dev/ttyS1", param.getDeviceName());
    EXPECT_EQ(115200, param.getBaudRate());
    EXPECT_EQ(8, param.getDataBits());
    EXPECT_EQ(0, param.getStopBits());
    EXPECT_EQ(0, param.getParity());

    ASSERT_EQ(2U, loader.getFiles().size());
    const UpdateFileInfo& first = loader.getFiles()[0];
    EXPECT_EQ(2, first.getArmType());
    EXPECT_EQ("MainMCU", first.getArmName());
    EXPECT_EQ(m_dir.file("fw.bin"), first.getImagePath());
    // Bytes 01 02 03 read as the version 3.2.1; 0A 0B 0C from the last byte on.
    EXPECT_EQ("321", first.getVersion());
    EXPECT_EQ(3, first.getFirmwareVersion().m_nMajor);
    EXPECT_EQ(1, first.getFirmwareVersion().m_nPatch);
    EXPECT_EQ("0c0b0a", first.getHardwareInfo());
    EXPECT_EQ("ff00f0", first.getHardwareInfoMask());
    EXPECT_TRUE(first.getForceUpdate());
    EXPECT_TRUE(first.getHigherVersion());

    // "10" and "0x10" are both offset 16; a length of 0 reads nothing.
    const UpdateFileInfo& second = loader.getFiles()[1];
    EXPECT_EQ("321", second.getVersion());
    EXPECT_EQ("", second.getHardwareInfo());
    EXPECT_EQ("", second.getHardwareInfoMask());
    EXPECT_FALSE(second.getForceUpdate());
    EXPECT_FALSE(second.getHigherVersion());
    // Both images could be prepared, so none is skipped.
    EXPECT_TRUE(loader.getSkipped().empty());
}

TEST_F(UpdateLoaderTest, FlagsThatAreNoBooleansCountAsFalse)
{
    UpdateLoader loader(imageDir());
    ASSERT_EQ(1, load(loader, {fwItem({{"ForceUpdate", "yes"}, {"HigherVersion", "1"}})}));
    ASSERT_EQ(1U, loader.getFiles().size());
    EXPECT_FALSE(loader.getFiles()[0].getForceUpdate());
    EXPECT_FALSE(loader.getFiles()[0].getHigherVersion());
}

TEST_F(UpdateLoaderTest, AnIncompleteConfigurationFailsWhole)
{
    const XmlAttributes item = fwItem();
    std::vector<std::string> texts;
    // Each required property of an item left out in turn.
    for (size_t skipped = 0; skipped < item.size(); ++skipped) {
        XmlAttributes partial = item;
        // Each of the six item attributes is dropped in turn. The first item stays complete, so
        // the failure must reject the whole file.
        partial.erase(partial.begin() + static_cast<long>(skipped));
        texts.push_back(updateConfigText(updateParam("/dev/ttyS1"), {fwItem(), partial}));
    }
    // Each serial parameter left out in turn.
    const XmlAttributes param = updateParam("/dev/ttyS1");
    for (size_t skipped = 0; skipped < param.size(); ++skipped) {
        XmlAttributes partial = param;
        partial.erase(partial.begin() + static_cast<long>(skipped));
        texts.push_back(updateConfigText(partial, {item}));
    }
    // An empty item list also fails.
    texts.push_back(updateConfigText(param, {}));
    // No UpdateParam node.
    texts.push_back("<Configure name=\"MCUUpdate\"><Configure name=\"UpdateFileList\"><ConfigItem" +
                    xmlAttributes(item) + "/></Configure></Configure>");
    // No UpdateFileList node.
    texts.push_back("<Configure name=\"MCUUpdate\"><Configure name=\"UpdateParam\"" + xmlAttributes(param) +
                    "/></Configure>");
    texts.push_back("not a configuration");
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string path = m_dir.file("MCUUpdate.xml");
        writeBytes(path, text);
        UpdateConfig config;
        // A sentinel value that shows a failed read leaves the configuration untouched.
        config.m_param.setDeviceName("unchanged");
        EXPECT_EQ(0, readUpdateConfig(path, config));
        EXPECT_EQ("unchanged", config.m_param.getDeviceName());
        EXPECT_TRUE(config.m_items.empty());
        UpdateLoader loader(imageDir());
        EXPECT_EQ(0, loader.load(path));
    }
    UpdateLoader missing(imageDir());
    EXPECT_EQ(0, missing.load(m_dir.file("absent.xml")));
}

TEST_F(UpdateLoaderTest, ADeeplyNestedConfigurationDoesNotLoad)
{
    // Well-formed, but 40,000 levels deep: the XML library would need a call
    // level for each.
    std::string text = updateConfigText(updateParam("/dev/ttyS1"), {fwItem()});
    std::string deep;
    for (int i = 0; i < 40000; ++i)
        deep += "<a>";
    for (int i = 0; i < 40000; ++i)
        deep += "</a>";
    // Goes inside the outer node, just before its closing tag.
    text.insert(text.rfind("</Configure>"), deep);
    const std::string path = m_dir.file("MCUUpdate.xml");
    writeBytes(path, text);
    UpdateLoader loader(imageDir());
    EXPECT_EQ(0, loader.load(path));
    EXPECT_TRUE(loader.getFiles().empty());
}

TEST_F(UpdateLoaderTest, EachImageThatCannotBePreparedIsKeptWithItsReason)
{
    writeXmodemImage(m_dir.file("short.bin"), makeXmodemImage(0x12));
    const std::string noOpen = "can not open the image";
    const std::string noHardware = "can not read the hardware information";
    const struct
    {
        XmlAttributes item;
        std::string imageDir;
        std::string imagePath;
        std::string reason;
    } cases[] = {
        // No "/" after the directory: the name is put straight after it.
        {updateItem(4, "Dir", "fw.bin", "10", "20", 3), m_dir.path(), m_dir.path() + "fw.bin", noOpen},
        {updateItem(5, "Missing", "absent.bin", "10", "20", 3), imageDir(), imageDir() + "absent.bin", noOpen},
        {updateItem(6, "Short", "short.bin", "10", "0", 3), imageDir(), imageDir() + "short.bin",
         "can not read the version"},
        {updateItem(7, "PastEnd", "fw.bin", "10", "20", 33), imageDir(), imageDir() + "fw.bin", noHardware},
        {updateItem(8, "Huge", "fw.bin", "10", "20", 2000000000), imageDir(), imageDir() + "fw.bin", noHardware},
        {updateItem(9, "NegativeAt", "fw.bin", "10", "-20", 3), imageDir(), imageDir() + "fw.bin", noHardware},
        {updateItem(10, "Mask", "fw.bin", "10", "20", 3, {{"hardwareInfoMask", "ff00zz"}}), imageDir(),
         imageDir() + "fw.bin", "hardwareInfoMask is not hexadecimal"},
        {updateItem(11, "MaskPrefix", "fw.bin", "10", "20", 3, {{"hardwareInfoMask", "0xff"}}), imageDir(),
         imageDir() + "fw.bin", "hardwareInfoMask is not hexadecimal"},
        // A folder is no image, though it opens for reading.
        {updateItem(12, "Folder", "folder.bin", "10", "20", 3), imageDir(), imageDir() + "folder.bin", noOpen},
    };
    // The folder must exist for the "Folder" case to reach its open check.
    ASSERT_EQ(0, mkdir(m_dir.file("folder.bin").c_str(), 0755));
    // A file name that carries its own "/" is found with either directory.
    const XmlAttributes readable = updateItem(2, "MainMCU", "/fw.bin", "10", "20", 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imagePath + ": " + c.reason);
        UpdateLoader loader(c.imageDir);
        // The item that cannot be prepared does not hold up the one after it.
        EXPECT_EQ(1, load(loader, {c.item, readable}));
        ASSERT_EQ(1U, loader.getFiles().size());
        EXPECT_EQ("MainMCU", loader.getFiles()[0].getArmName());
        ASSERT_EQ(1U, loader.getSkipped().size());
        const SkippedImage& skipped = loader.getSkipped()[0];
        // item[0] is armType and item[1] is armName, in updateItem's order.
        EXPECT_EQ(std::stoi(c.item[0].second), skipped.m_nArmType);
        EXPECT_EQ(c.item[1].second, skipped.m_strArmName);
        EXPECT_EQ(c.imagePath, skipped.m_strImagePath);
        EXPECT_EQ(c.reason, skipped.m_strReason);
        // The update notes them, not the load.
        EXPECT_EQ("", m_printed);
    }
}

TEST_F(UpdateLoaderTest, ImageReadsAtTheEdges)
{
    UpdateImageFile image;
    ASSERT_EQ(1, image.open(m_dir.file("fw.bin")));
    std::string text;
    // The last three bytes of the 64-byte image are readable; one further is not.
    EXPECT_EQ(1, image.readVersion("3d", text));
    EXPECT_EQ(0, image.readVersion("3e", text));
    // Leading space and "0x" are accepted. One byte gives two hex characters.
    EXPECT_EQ(1, image.readHardwareInfo(" 0x3f", text = "", 1));
    EXPECT_EQ(2U, text.size());
    // A failed read leaves text as it was, here cleared beforehand.
    EXPECT_EQ(0, image.readHardwareInfo("3f", text = "", 2));
    EXPECT_EQ("", text);
    // Offsets beyond 32 bits do not wrap to small ones.
    EXPECT_EQ(0, image.readVersion("100000010", text));
    EXPECT_EQ(1, image.close());
    // A second close reports failure.
    EXPECT_EQ(0, image.close());
}

TEST(NumberTextTest, ReadsAsTheCamerasStrtol)
{
    const struct
    {
        const char* text;
        int base;
        int32_t value;
    } cases[] = {
        {"1", 10, 1},          {"  +3x", 10, 3},       {"abc", 10, 0},          {"", 10, 0},
        {"-1", 10, -1},        {"4294967297", 10, 2147483647},  {"-4294967295", 10, -2147483647 - 1},
        {"99999999999999999999", 10, 2147483647}, {"10", 16, 16}, {"0x10", 16, 16}, {"ff", 16, 255},
        {"zz", 16, 0},         {"100000010", 16, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, readLong32(c.text, c.base)) << c.text;
    // A null text reads as 0.
    EXPECT_EQ(0, readLong32(nullptr, 10));
}
