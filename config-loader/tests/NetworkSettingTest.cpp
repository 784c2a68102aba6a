/*
 * Checks NetworkSetting and the network settings file that SystemInfoParserSettings reads and
 * writes. It covers the scalar keys, the two address groups kept as NicSetting entries of type 1
 * (IPv4) and type 2 (IPv6), the defaults and the name rules. Each test writes a text into the
 * fixture's temporary file and reads it through read, which also returns what the parser printed.
 * Results are compared as texts built by describe and scalarsOf. The writer is checked by its
 * exact bytes, and the last test checks the order in which reading, writing and the list methods
 * take their locks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LockSites.h"
#include "NetworkSetting.h"
#include "SettingsFiles.h"
#include "SystemInfoParserSettings.h"

namespace
{
// Every key the reader knows, in the order the writer puts them back, so a read followed by a
// write gives these bytes again: five scalars, then the IPv4 group, then the IPv6 group.
const std::string FULL_FILE = "ProtocolVersion=2\n"
                              "NICClass=5\n"
                              "NICName=wlan0\n"
                              "DeviceName=dev1\n"
                              "DHCP=1\n"
                              "LocalIP=192.168.1.10\n"
                              "MASK=255.255.255.0\n"
                              "Gateway=192.168.1.1\n"
                              "PreferredDNS=8.8.8.8\n"
                              "AlternateDNS=8.8.4.4\n"
                              "IPv6IP=fe80::1\n"
                              "MASK_V6=64\n"
                              "Gateway_V6=fe80::fffe\n"
                              "PreferredDNS_V6=2001:4860::8888\n"
                              "AlternateDNS_V6=2001:4860::8844\n";

// Derives mask and gateway from the address so every field can be told apart: group(1, "a") has
// mask "a/mask", gateway "a/gateway" and DNS servers d1 and d2.
NicSetting group(int32_t type, const std::string& ip, const std::vector<std::string>& dns = {"d1", "d2"})
{
    NicSetting entry;
    entry.setType(type);
    entry.setIP(ip);
    entry.setMask(ip + "/mask");
    entry.setGateway(ip + "/gateway");
    entry.setDNSList(dns);
    return entry;
}

/// A group as one text: type, address, mask, gateway and DNS servers.
std::string describe(const NicSetting& entry)
{
    // Fields are joined by single spaces and each DNS server ends with ';', so two empty servers
    // show as "[;;]" and no servers as "[]".
    std::string text = std::to_string(entry.getType()) + " " + entry.getIP() + " " + entry.getMask() + " " +
                       entry.getGateway() + " [";
    for (const std::string& dns : entry.getDNSList())
        text += dns + ";";
    return text + "]";
}

std::vector<std::string> describe(const std::vector<NicSetting>& list)
{
    return describeEach(list, [](const NicSetting& entry) { return describe(entry); });
}

/// Everything but the list.
std::string scalarsOf(const NetworkSetting& settings)
{
    // Protocol version, NIC class, NIC name, device name and DHCP as on or off, e.g. "2 5 wlan0
    // dev1 on" for FULL_FILE.
    return std::to_string(settings.getProtocolVersion()) + " " + std::to_string(settings.getNICClass()) + " " +
           settings.getNICName() + " " + settings.getDeviceName() + " " + (settings.getDHCP() ? "on" : "off");
}

// Binds the shared fixture to the network reader, so read(text, settings, expected) goes through
// readNetworkSetting.
class NetworkSettingTest : public SettingsFileTest<NetworkSetting, &SystemInfoParserSettings::readNetworkSetting>
{
};
} // namespace

TEST_F(NetworkSettingTest, NewSettingsAndTheNameRules)
{
    NetworkSetting settings;
    EXPECT_EQ("", settings.getNICName());
    EXPECT_EQ("eth0", settings.getDeviceName());
    EXPECT_EQ(1, settings.getProtocolVersion());
    EXPECT_TRUE(settings.getNicList().empty());
    // Both setters store an empty name as eth0, although a new setting starts with an empty NIC
    // name and eth0 only as device name.
    settings.setNICName("");
    settings.setDeviceName("");
    EXPECT_EQ("eth0", settings.getNICName());
    EXPECT_EQ("eth0", settings.getDeviceName());
    settings.setNICName("wlan0");
    EXPECT_EQ("wlan0", settings.getNICName());

    const NicSetting fresh;
    EXPECT_EQ("1    []", describe(fresh));
}

TEST_F(NetworkSettingTest, ReadsEveryKey)
{
    NetworkSetting settings;
    EXPECT_EQ("", read(FULL_FILE, settings, true));
    // read returns the printed text, so an empty string means the successful read printed nothing.
    EXPECT_EQ("2 5 wlan0 dev1 on", scalarsOf(settings));
    // The IPv4 keys form the first entry with type 1 and the IPv6 keys the second with type 2,
    // each with its servers in preferred, alternate order.
    EXPECT_EQ((std::vector<std::string>{
                  "1 192.168.1.10 255.255.255.0 192.168.1.1 [8.8.8.8;8.8.4.4;]",
                  "2 fe80::1 64 fe80::fffe [2001:4860::8888;2001:4860::8844;]",
              }),
              describe(settings.getNicList()));
}

TEST_F(NetworkSettingTest, EmptyOrMissingNamesBecomeEth0AndIpv6IsOptional)
{
    // Drops the whole IPv6 group, empties NICName (13 is the length of "NICName=wlan0") and
    // removes DeviceName; the read must still succeed, with both names falling back to eth0.
    std::string text = FULL_FILE.substr(0, FULL_FILE.find("IPv6IP="));
    text.replace(text.find("NICName=wlan0"), 13, "NICName=");
    text = withoutLine(text, "DeviceName");
    NetworkSetting settings;
    EXPECT_EQ("", read(text, settings, true));
    EXPECT_EQ("2 5 eth0 eth0 on", scalarsOf(settings));
    // With no IPv6 keys the second entry still exists, as type 2 with empty fields and two empty
    // DNS servers.
    EXPECT_EQ("2    [;;]", describe(settings.getNicList().at(1)));

    // Written back, the IPv6 keys come with empty values.
    ASSERT_TRUE(SystemInfoParserSettings::writeNetworkSetting(path(), settings));
    EXPECT_EQ("ProtocolVersion=2\nNICClass=5\nNICName=eth0\nDeviceName=eth0\nDHCP=1\n"
              "LocalIP=192.168.1.10\nMASK=255.255.255.0\nGateway=192.168.1.1\nPreferredDNS=8.8.8.8\n"
              "AlternateDNS=8.8.4.4\nIPv6IP=\nMASK_V6=\nGateway_V6=\nPreferredDNS_V6=\nAlternateDNS_V6=\n",
              readBytes(path()));
}

TEST_F(NetworkSettingTest, DhcpIsOnForAnyLeadingNumberButZero)
{
    // Each DHCP value and whether it should read as on. A value counts by its leading number, so
    // "07x" gives 7 and is on, while "on" and the empty value have no number and are off.
    const struct
    {
        const char* value;
        bool on;
    } cases[] = {{"2", true}, {"1", true}, {"-1", true}, {"0", false}, {"on", false}, {"", false}, {"07x", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = FULL_FILE;
        text.replace(text.find("DHCP=1"), 6, std::string("DHCP=") + c.value);
        NetworkSetting settings;
        // Starting from the opposite value proves that the read sets DHCP rather than leaving it.
        settings.setDHCP(!c.on);
        read(text, settings, true);
        EXPECT_EQ(c.on, settings.getDHCP());
    }
}

TEST_F(NetworkSettingTest, MissingKeysEndTheReadWithOrWithoutAMessage)
{
    // The key removed from FULL_FILE, what the failed read prints and the scalars after it. The
    // first missing key ends the read: up to DHCP nothing is printed and later scalars keep their
    // presets, and from LocalIP on a message names the key. DeviceName is not among the cases
    // because it is optional.
    const struct
    {
        const char* key;
        std::string printed;
        std::string scalars;
    } cases[] = {
        {"ProtocolVersion", "", "1 7 old old off"},
        {"NICClass", "", "2 7 old old off"},
        {"NICName", "", "2 5 old old off"},
        {"DHCP", "", "2 5 wlan0 dev1 off"},
        {"LocalIP", "parse param(LocalIP)error\n", "2 5 wlan0 dev1 on"},
        {"MASK", "parse param(MASK)error\n", "2 5 wlan0 dev1 on"},
        {"Gateway", "parse param(Gateway)error\n", "2 5 wlan0 dev1 on"},
        {"PreferredDNS", "parse param(PreferredDNS)error\n", "2 5 wlan0 dev1 on"},
        {"AlternateDNS", "parse param(AlternateDNS)error\n", "2 5 wlan0 dev1 on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        NetworkSetting settings;
        settings.setNICClass(7);
        settings.setNICName("old");
        settings.setDeviceName("old");
        // A preset type-3 entry, compared after each failed read to show that a stopped read never
        // touches the list.
        settings.setNicList({group(3, "kept")});
        EXPECT_EQ(c.printed, read(withoutLine(FULL_FILE, c.key), settings, false));
        EXPECT_EQ(c.scalars, scalarsOf(settings));
        EXPECT_EQ(std::vector<std::string>{describe(group(3, "kept"))}, describe(settings.getNicList()));
    }
    NetworkSetting settings;
    // A file that does not exist makes the read fail.
    EXPECT_FALSE(SystemInfoParserSettings::readNetworkSetting(m_dir.file("missing.ini"), settings));
}

TEST_F(NetworkSettingTest, TheWriterSetsEachKeyWhereItWasFirstSet)
{
    NetworkSetting settings;
    settings.setProtocolVersion(3);
    settings.setNICClass(-2);
    settings.setNICName("eth1");
    settings.setDHCP(false);
    ASSERT_TRUE(SystemInfoParserSettings::writeNetworkSetting(path(), settings));
    // With an empty list only the five scalar keys are written, and the device name keeps its eth0
    // default.
    EXPECT_EQ("ProtocolVersion=3\nNICClass=-2\nNICName=eth1\nDeviceName=eth0\nDHCP=0\n", readBytes(path()));

    // IPv6 first, two IPv4 entries (the later one wins), a type of neither family.
    settings.setNicList({group(2, "six"), group(1, "first"), group(9, "other"), group(1, "second")});
    ASSERT_TRUE(SystemInfoParserSettings::writeNetworkSetting(path(), settings));
    // The IPv6 keys come first because the IPv6 entry comes first. The IPv4 keys sit where the
    // first IPv4 entry put them but hold the later entry's values, and the type-9 entry writes
    // nothing.
    EXPECT_EQ("ProtocolVersion=3\nNICClass=-2\nNICName=eth1\nDeviceName=eth0\nDHCP=0\n"
              "IPv6IP=six\nMASK_V6=six/mask\nGateway_V6=six/gateway\nPreferredDNS_V6=d1\nAlternateDNS_V6=d2\n"
              "LocalIP=second\nMASK=second/mask\nGateway=second/gateway\nPreferredDNS=d1\nAlternateDNS=d2\n",
              readBytes(path()));
}

TEST_F(NetworkSettingTest, GroupsWithFewerThanTwoDnsServersAreWrittenWithEmptyOnes)
{
    NetworkSetting settings;
    settings.setNICName("eth0");
    settings.setNicList({group(1, "four", {}), group(2, "six", {"only"})});
    ASSERT_TRUE(SystemInfoParserSettings::writeNetworkSetting(path(), settings));
    const std::string written = readBytes(path());
    // An IPv4 group without servers writes both DNS keys empty; an IPv6 group with one server
    // writes it as preferred and leaves the alternate empty.
    EXPECT_NE(std::string::npos, written.find("PreferredDNS=\nAlternateDNS=\n")) << written;
    EXPECT_NE(std::string::npos, written.find("PreferredDNS_V6=only\nAlternateDNS_V6=\n")) << written;
}

TEST_F(NetworkSettingTest, WrittenSettingsReadBack)
{
    NetworkSetting settings;
    read(FULL_FILE, settings, true);
    ASSERT_TRUE(SystemInfoParserSettings::writeNetworkSetting(path(), settings));
    // The written bytes must equal FULL_FILE exactly, so the writer keeps the reader's key order
    // and value forms.
    EXPECT_EQ(FULL_FILE, readBytes(path()));
    NetworkSetting back;
    read(readBytes(path()), back, true);
    EXPECT_EQ(scalarsOf(settings), scalarsOf(back));
    EXPECT_EQ(describe(settings.getNicList()), describe(back.getNicList()));
}

TEST_F(NetworkSettingTest, ListsByType)
{
    NetworkSetting settings;
    settings.setNicList({group(1, "a"), group(2, "b"), group(1, "c")});
    std::vector<NicSetting> out = {group(7, "before")};
    // getNicSettings appends entries of the type after what out already holds, in list order; a
    // type with no entries leaves out as it was.
    settings.getNicSettings(1, out);
    EXPECT_EQ((std::vector<std::string>{describe(group(7, "before")), describe(group(1, "a")), describe(group(1, "c"))}),
              describe(out));
    std::vector<NicSetting> none = {group(7, "before")};
    settings.getNicSettings(5, none);
    EXPECT_EQ(1u, none.size());

    // setNicSettings removes every type-1 entry and appends the given entries unchanged, so x
    // keeps type 2 and the list reads b, x, y.
    settings.setNicSettings(1, {group(2, "x"), group(1, "y")});
    EXPECT_EQ((std::vector<std::string>{describe(group(2, "b")), describe(group(2, "x")), describe(group(1, "y"))}),
              describe(settings.getNicList()));
    // Setting the list from its own contents keeps all three entries.
    settings.setNicList(settings.getNicList());
    EXPECT_EQ(3u, settings.getNicList().size());
}

TEST_F(NetworkSettingTest, LocksTheParsersMutexFirstThenTheListsAtTheirSourcePositions)
{
    writeBytes(path(), FULL_FILE);
    NetworkSetting settings;
    LockSites sites;
    ASSERT_TRUE(SystemInfoParserSettings::readNetworkSetting(path(), settings));
    ASSERT_TRUE(SystemInfoParserSettings::writeNetworkSetting(path(), settings));
    std::vector<NicSetting> out;
    settings.getNicSettings(1, out);
    settings.setNicSettings(1, out);
    // LockSites records each lock in order. The read and the write each take the parser's mutex
    // first and then the setting's list lock, and getNicSettings and setNicSettings each take the
    // list lock once: six positions in all.
    EXPECT_EQ((std::vector<std::string>{"SystemInfoParser:118", "NetworkSetting:73", "SystemInfoParser:235",
                                        "NetworkSetting:79", "NetworkSetting:85", "NetworkSetting:101"}),
              sites.positions());
}
