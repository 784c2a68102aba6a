/*
 * Tests SystemInfoParser against files in a temporary directory. The cases cover reading keys in
 * any order among comments, other keys and either line end; stopping at the first missing key; the
 * first of a repeated key counting; a missing file leaving the record alone; writing exactly
 * thirteen lines; values read back after a write; and the lock and allocation sites. Most reads
 * start from oldRecord, so a field still "old" shows it was never assigned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "LockSites.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"
#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "device/MachineInfo.h"
#include "device/SystemInfoParser.h"

namespace
{
// The thirteen lines in the writer's order.
const std::vector<std::string> CAMERA_LINES = {
    "DeviceType=3",
    "ManufacturerId=17",
    "ManufacturerName=Camera Works",
    "ProductModel=QAR540",
    "ProductDescription=dome camera",
    "HardwareModel=HM-21",
    "HardwareCode=123456",
    "HardwareDescription=two sensors",
    "ProgramDir=/mnt/mtd/app",
    "LogDir=/mnt/mtd/log",
    "MACAddress=00:11:22:33:44:55",
    "BarCode=BC0001",
    "ProductionTime=2011-05-04",
};

// end follows every line, the last one included, so joined(CAMERA_LINES) is exactly the text the
// writer is expected to produce.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\n")
{
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

/// Every field as "key=value" lines, in the writer's order.
std::string fieldsOf(const MachineInfo& info)
{
    return joined({
        "DeviceType=" + std::to_string(info.getDeviceType()),
        "ManufacturerId=" + info.getManufacturerId(),
        "ManufacturerName=" + info.getManufacturerName(),
        "ProductModel=" + info.getProductModel(),
        "ProductDescription=" + info.getProductDescription(),
        "HardwareModel=" + info.getHardwareModel(),
        "HardwareCode=" + info.getHardwareCode(),
        "HardwareDescription=" + info.getHardwareDescription(),
        "ProgramDir=" + info.getProgramDir(),
        "LogDir=" + info.getLogDir(),
        "MACAddress=" + info.getMACAddress(),
        "BarCode=" + info.getBarCode(),
        "ProductionTime=" + info.getProductionTime(),
    });
}

/// A record whose every text is "old" and device type 99.
MachineInfo oldRecord()
{
    MachineInfo info;
    info.setDeviceType(99);
    // A braced list in a range-for needs all of its elements to have one type, so every setter
    // here must share one member-pointer type.
    for (auto setter :
         {&MachineInfo::setManufacturerId, &MachineInfo::setManufacturerName, &MachineInfo::setProductModel,
          &MachineInfo::setProductDescription, &MachineInfo::setHardwareModel, &MachineInfo::setHardwareCode,
          &MachineInfo::setHardwareDescription, &MachineInfo::setProgramDir, &MachineInfo::setLogDir,
          &MachineInfo::setMACAddress, &MachineInfo::setBarCode, &MachineInfo::setProductionTime})
        (info.*setter)("old");
    return info;
}

class MachineInfoTest : public ::testing::Test
{
protected:
    // An ASSERT in SetUp skips the test body when the temporary directory has no path.
    void SetUp() override { ASSERT_FALSE(m_dir.path().empty()); }

    std::string path() const { return m_dir.file("machineinfo.ini"); }

    ScopedTempDir m_dir;
};
} // namespace

TEST_F(MachineInfoTest, NewRecordIsEmpty)
{
    EXPECT_EQ(joined({"DeviceType=0", "ManufacturerId=", "ManufacturerName=", "ProductModel=",
                      "ProductDescription=", "HardwareModel=", "HardwareCode=", "HardwareDescription=",
                      "ProgramDir=", "LogDir=", "MACAddress=", "BarCode=", "ProductionTime="}),
              fieldsOf(MachineInfo()));
}

TEST_F(MachineInfoTest, ReadsShuffledKeysBetweenCommentsAndOtherKeys)
{
    // Besides the thirteen keys, the list holds a comment, an unknown key, an empty line, a line
    // without "=" and a commented-out HardwareCode; none of these may reach a field.
    const std::vector<std::string> shuffled = {
        "# factory data",  CAMERA_LINES[6], "SDCardDir=/hd1",  CAMERA_LINES[12], CAMERA_LINES[0],
        "",                CAMERA_LINES[9], CAMERA_LINES[3],  "not a pair",      CAMERA_LINES[1],
        CAMERA_LINES[11],  CAMERA_LINES[2], CAMERA_LINES[10], CAMERA_LINES[5],   "#HardwareCode=000000",
        CAMERA_LINES[4],   CAMERA_LINES[8], CAMERA_LINES[7],
    };
    // Each line end is run in turn, so a CR left on a value would show as a mismatch.
    for (const std::string end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
        writeBytes(path(), joined(shuffled, end));
        MachineInfo info = oldRecord();
        EXPECT_TRUE(SystemInfoParser::readSystemInfo(path(), info));
        EXPECT_EQ(joined(CAMERA_LINES), fieldsOf(info));
    }
}

TEST_F(MachineInfoTest, AMissingKeyStopsTheReadWhereItStands)
{
    std::vector<std::string> lines = CAMERA_LINES;
    lines.erase(lines.begin() + 8); // ProgramDir
    writeBytes(path(), joined(lines));
    MachineInfo info = oldRecord();
    // The read stops at ProgramDir. The eight fields before it hold the file's values, and the
    // five from ProgramDir on keep "old".
    EXPECT_FALSE(SystemInfoParser::readSystemInfo(path(), info));
    // Read in the order of the record's fields: HardwareDescription comes before ProgramDir.
    EXPECT_EQ(joined({CAMERA_LINES[0], CAMERA_LINES[1], CAMERA_LINES[2], CAMERA_LINES[3], CAMERA_LINES[4],
                      CAMERA_LINES[5], CAMERA_LINES[6], "HardwareDescription=two sensors", "ProgramDir=old",
                      "LogDir=old", "MACAddress=old", "BarCode=old", "ProductionTime=old"}),
              fieldsOf(info));
}

TEST_F(MachineInfoTest, TheFirstOfARepeatedKeyCountsAndValuesAreTrimmed)
{
    std::vector<std::string> lines = CAMERA_LINES;
    // A device type that is not a number reads as 0 but still counts as found, since the read
    // returns true.
    lines[0] = "DeviceType=camera";
    lines[6] = "HardwareCode =  654321 ";
    lines.push_back("HardwareCode=123456");
    // An empty value counts as present: it empties the field instead of failing the read.
    lines[5] = "HardwareModel=";
    writeBytes(path(), joined(lines));
    MachineInfo info = oldRecord();
    EXPECT_TRUE(SystemInfoParser::readSystemInfo(path(), info));
    EXPECT_EQ(0, info.getDeviceType());
    EXPECT_EQ("654321", info.getHardwareCode());
    EXPECT_EQ("", info.getHardwareModel());
}

TEST_F(MachineInfoTest, AMissingFileLeavesTheRecord)
{
    MachineInfo info = oldRecord();
    EXPECT_FALSE(SystemInfoParser::readSystemInfo(m_dir.file("missing.ini"), info));
    EXPECT_EQ(fieldsOf(oldRecord()), fieldsOf(info));
}

TEST_F(MachineInfoTest, TheWriterGivesExactlyTheThirteenLines)
{
    // The target already holds an unknown key and another HardwareCode; both must be gone after
    // the write.
    writeBytes(path(), "Extra=gone\nHardwareCode=000000\n");
    writeBytes(m_dir.file("source.ini"), joined(CAMERA_LINES));
    MachineInfo info;
    ASSERT_TRUE(SystemInfoParser::readSystemInfo(m_dir.file("source.ini"), info));
    info.setDeviceType(-5);
    ASSERT_TRUE(SystemInfoParser::writeSystemInfo(path(), info));
    std::vector<std::string> expected = CAMERA_LINES;
    expected[0] = "DeviceType=-5";
    EXPECT_EQ(joined(expected), readBytes(path()));

    // A path inside a directory that does not exist cannot be written, and the writer reports
    // false.
    EXPECT_FALSE(SystemInfoParser::writeSystemInfo(m_dir.file("missing/machineinfo.ini"), info));
}

TEST_F(MachineInfoTest, WrittenRecordsReadBackButForSpacesCarriageReturnsAndLineEnds)
{
    MachineInfo info = oldRecord();
    info.setDeviceType(7);
    info.setManufacturerName(" spaced out ");
    info.setProductModel("car\rriage");
    info.setBarCode("two\nlines");
    info.setLogDir("\ttabbed\t");
    ASSERT_TRUE(SystemInfoParser::writeSystemInfo(path(), info));
    MachineInfo back;
    // The reader trims spaces but not tabs, drops a CR inside a value, and ends a value at its LF,
    // so the expectations below differ from what was set.
    ASSERT_TRUE(SystemInfoParser::readSystemInfo(path(), back));
    EXPECT_EQ(7, back.getDeviceType());
    EXPECT_EQ("spaced out", back.getManufacturerName());
    EXPECT_EQ("carriage", back.getProductModel());
    EXPECT_EQ("two", back.getBarCode());
    EXPECT_EQ("\ttabbed\t", back.getLogDir());
    EXPECT_EQ("old", back.getProductionTime());
}

TEST_F(MachineInfoTest, LocksAndAllocatesAtTheSourcePositionsOfThisCopy)
{
    writeBytes(path(), joined(CAMERA_LINES));
    // The flag picks which pair of expected source positions applies.
    const bool siltane = KwVariant::siltaneSystemInfoParser;
    const std::string read = siltane ? "SystemInfoParser:18" : "SystemInfoParser:14";
    const std::string write = siltane ? "SystemInfoParser:94" : "SystemInfoParser:90";
    MachineInfo info;
    {
        // Within this block, one read and one write must give exactly two lock sites, and both
        // must be on the same mutex.
        LockSites sites;
        ASSERT_TRUE(SystemInfoParser::readSystemInfo(path(), info));
        ASSERT_TRUE(SystemInfoParser::writeSystemInfo(path(), info));
        EXPECT_EQ((std::vector<std::string>{read, write}), sites.positions());
        EXPECT_EQ(sites.sites().at(0).mutex, sites.sites().at(1).mutex);
    }
    // The printed allocation history is captured as text, and each expected allocation position
    // must appear in it.
    CapturedOutput captured;
    dumpMemHistory();
    const std::string history = captured.text();
    for (int line : siltane ? std::vector<int>{20, 96} : std::vector<int>{16, 92})
        EXPECT_NE(std::string::npos, history.find(",alloc in SystemInfoParser line " + std::to_string(line) + " "))
            << line;
}
