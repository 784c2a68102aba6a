/*
 * Checks ServerIpSetting, its ServerAddress entries and the server settings file that
 * SystemInfoParserSettings reads and writes. The file holds an update period, a protocol version
 * and one IPv4 (type 1) and one IPv6 (type 2) server, each an address and a port. Tests write a
 * text into the fixture's file, read it while capturing what is printed, and compare servers as
 * "type ip:port" texts. The writer is checked by its exact bytes, and the last test by the order
 * of the locks taken by reading, writing and the list methods.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "LockSites.h"
#include "ServerIpSetting.h"
#include "SettingsFiles.h"
#include "SystemInfoParserSettings.h"

namespace
{
// Every key, in the order the writer uses, so reading the file and writing it back yields the same
// bytes.
const std::string FULL_FILE = "UpdatePeriod=3600\n"
                              "ProtocolVersion=2\n"
                              "UpdateServerIP=update.example.com\n"
                              "UpdateServerPort=8080\n"
                              "UpdateServerIP_V6=2001:db8::1\n"
                              "UpdateServerPort_V6=8081\n";

ServerAddress server(int32_t type, const char* ip, uint16_t port)
{
    ServerAddress entry;
    entry.setType(type);
    entry.setIP(ip);
    entry.setPort(port);
    return entry;
}

std::string describe(const ServerAddress& entry)
{
    // Gives e.g. "1 update.example.com:8080" for the IPv4 server of FULL_FILE.
    return std::to_string(entry.getType()) + " " + entry.getIP() + ":" + std::to_string(entry.getPort());
}

std::vector<std::string> describe(const std::vector<ServerAddress>& list)
{
    return describeEach(list, [](const ServerAddress& entry) { return describe(entry); });
}

std::vector<std::string> serversOf(const ServerIpSetting& settings)
{
    std::vector<ServerAddress> list;
    settings.getServerList(list);
    return describe(list);
}

// Replaces the value of the first line of key, up to its newline; the key and a newline after it
// must be present. "UpdateServerIP=" does not match the IPv6 key, whose name continues with _V6
// before '='.
std::string withValue(const std::string& text, const std::string& key, const std::string& value)
{
    const size_t start = text.find(key + "=") + key.size() + 1;
    return text.substr(0, start) + value + text.substr(text.find('\n', start));
}

class ServerIpSettingTest : public SettingsFileTest<ServerIpSetting, &SystemInfoParserSettings::readServerIpSetting>
{
};
} // namespace

TEST_F(ServerIpSettingTest, AddressRecords)
{
    const ServerAddress fresh;
    // A fresh address has type 1, an empty address and port 1.
    EXPECT_EQ("1 :1", describe(fresh));

    ServerAddress entry;
    const std::string longest(48, 'a');
    // setIP takes up to 48 characters; a longer or null address is refused and the old one stays.
    EXPECT_TRUE(entry.setIP(longest.c_str()));
    EXPECT_EQ(longest, entry.getIP());
    EXPECT_FALSE(entry.setIP((longest + "b").c_str()));
    EXPECT_FALSE(entry.setIP(nullptr));
    EXPECT_EQ(longest, entry.getIP());
    EXPECT_TRUE(entry.setPort(65535));

    const ServerAddress copy = entry;
    EXPECT_EQ(describe(entry), describe(copy));
    ServerAddress assigned;
    assigned = entry;
    ServerAddress& self = assigned;
    // Self-assignment through a reference must leave the fields intact.
    assigned = self;
    EXPECT_EQ(describe(entry), describe(assigned));

    // Equality compares type, port and address, ignoring letter case in the address.
    EXPECT_TRUE(server(1, "Host.Example", 80) == server(1, "host.example", 80));
    EXPECT_FALSE(server(1, "host", 80) == server(1, "host", 81));
    EXPECT_FALSE(server(1, "host", 80) == server(2, "host", 80));
    EXPECT_FALSE(server(1, "host", 80) == server(1, "hosts", 80));
}

TEST_F(ServerIpSettingTest, ReadsEveryKey)
{
    ServerIpSetting settings;
    EXPECT_EQ("", read(FULL_FILE, settings, true));
    EXPECT_EQ(3600, settings.getUpdatePeriod());
    EXPECT_EQ(2, settings.getProtocolVersion());
    EXPECT_EQ((std::vector<std::string>{"1 update.example.com:8080", "2 2001:db8::1:8081"}), serversOf(settings));
}

TEST_F(ServerIpSettingTest, OptionalKeysTakeTheirDefaults)
{
    ServerIpSetting settings;
    settings.setProtocolVersion(9);
    std::string text = withoutLine(withoutLine(withoutLine(FULL_FILE, "ProtocolVersion"), "UpdateServerIP_V6"),
                                   "UpdateServerPort_V6");
    EXPECT_EQ("", read(text, settings, true));
    EXPECT_EQ(1, settings.getProtocolVersion());
    // Missing optional keys do not keep earlier values: the protocol version falls back to 1
    // though 9 was set, and the IPv6 server becomes type 2 with an empty address and port 10061.
    EXPECT_EQ((std::vector<std::string>{"1 update.example.com:8080", "2 :10061"}), serversOf(settings));

    ASSERT_TRUE(SystemInfoParserSettings::writeServerIpSetting(path(), settings));
    // The defaults are written back, with an empty IPv6 address.
    EXPECT_EQ("UpdatePeriod=3600\nProtocolVersion=1\nUpdateServerIP=update.example.com\nUpdateServerPort=8080\n"
              "UpdateServerIP_V6=\nUpdateServerPort_V6=10061\n",
              readBytes(path()));
}

TEST_F(ServerIpSettingTest, PortsKeepTheirLow16BitsAndLongAddressesAreLeftEmpty)
{
    // Port texts keep their low 16 bits: 70000 - 65536 gives 4464, -1 gives 65535, and a text
    // without a number gives 0. An address of 49 characters exceeds the 48 that setIP accepts and
    // is left empty.
    const struct
    {
        std::string ip;
        std::string port;
        std::string server;
    } cases[] = {
        {"host", "70000", "1 host:4464"},
        {"host", "-1", "1 host:65535"},
        {"host", "http", "1 host:0"},
        {std::string(48, 'h'), "1", "1 " + std::string(48, 'h') + ":1"},
        {std::string(49, 'h'), "1", "1 :1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        ServerIpSetting settings;
        // Only the IPv4 server's lines are replaced, and that server is the list's first entry.
        read(withValue(withValue(FULL_FILE, "UpdateServerIP", c.ip), "UpdateServerPort", c.port), settings, true);
        EXPECT_EQ(c.server, serversOf(settings).at(0));
    }
}

TEST_F(ServerIpSettingTest, MissingRequiredKeysAreReported)
{
    // Without any one of these keys the read prints a message naming it and returns false. The
    // protocol version is read either way, the preset period of 5 stays only when UpdatePeriod is
    // the missing key, and the list is never touched.
    const struct
    {
        const char* key;
        int updatePeriod;
    } cases[] = {{"UpdatePeriod", 5}, {"UpdateServerIP", 3600}, {"UpdateServerPort", 3600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ServerIpSetting settings;
        settings.setUpdatePeriod(5);
        settings.setServerList({server(7, "kept", 1)});
        EXPECT_EQ(std::string("parse param(") + c.key + ")error\n",
                  read(withoutLine(FULL_FILE, c.key), settings, false));
        EXPECT_EQ(2, settings.getProtocolVersion());
        EXPECT_EQ(c.updatePeriod, settings.getUpdatePeriod());
        EXPECT_EQ(std::vector<std::string>{"7 kept:1"}, serversOf(settings));
    }
    ServerIpSetting settings;
    CapturedOutput captured;
    EXPECT_FALSE(SystemInfoParserSettings::readServerIpSetting(m_dir.file("missing.ini"), settings));
    // A missing file fails the read without printing anything.
    EXPECT_EQ("", captured.text());
}

TEST_F(ServerIpSettingTest, TheWriterWritesWhatTheListHolds)
{
    ServerIpSetting settings;
    settings.setUpdatePeriod(60);
    ASSERT_TRUE(SystemInfoParserSettings::writeServerIpSetting(path(), settings));
    // With an empty list only the period and protocol lines are written.
    EXPECT_EQ("UpdatePeriod=60\nProtocolVersion=1\n", readBytes(path()));

    settings.setServerList({server(2, "six", 6), server(1, "a", 1), server(3, "x", 3), server(1, "b", 2)});
    ASSERT_TRUE(SystemInfoParserSettings::writeServerIpSetting(path(), settings));
    // Entries are written in list order. The later IPv4 entry's values replace the earlier entry's
    // at the earlier entry's place, and type 3 writes nothing.
    EXPECT_EQ("UpdatePeriod=60\nProtocolVersion=1\nUpdateServerIP_V6=six\nUpdateServerPort_V6=6\n"
              "UpdateServerIP=b\nUpdateServerPort=2\n",
              readBytes(path()));

    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(SystemInfoParserSettings::writeServerIpSetting(m_dir.file("missing/server.ini"), settings));
}

TEST_F(ServerIpSettingTest, WrittenSettingsReadBack)
{
    ServerIpSetting settings;
    read(FULL_FILE, settings, true);
    ASSERT_TRUE(SystemInfoParserSettings::writeServerIpSetting(path(), settings));
    EXPECT_EQ(FULL_FILE, readBytes(path()));
    ServerIpSetting back;
    read(readBytes(path()), back, true);
    EXPECT_EQ(serversOf(settings), serversOf(back));
    EXPECT_EQ(settings.getUpdatePeriod(), back.getUpdatePeriod());
}

TEST_F(ServerIpSettingTest, ListsByType)
{
    ServerIpSetting settings;
    settings.setServerList({server(1, "a", 1), server(2, "b", 2), server(1, "c", 3)});
    std::vector<ServerAddress> out = {server(7, "before", 0)};
    // getServers appends matching entries after what out holds and returns true even when none
    // match.
    EXPECT_TRUE(settings.getServers(1, out));
    EXPECT_EQ((std::vector<std::string>{"7 before:0", "1 a:1", "1 c:3"}), describe(out));
    std::vector<ServerAddress> none = {server(7, "before", 0)};
    EXPECT_TRUE(settings.getServers(5, none));
    EXPECT_EQ(1u, none.size());

    // setServers drops the type-1 entries and appends the given ones unchanged, so x keeps type 2.
    settings.setServers(1, {server(2, "x", 4), server(1, "y", 5)});
    EXPECT_EQ((std::vector<std::string>{"2 b:2", "2 x:4", "1 y:5"}), serversOf(settings));
    std::vector<ServerAddress> replaced = {server(7, "before", 0)};
    // getServerList replaces what the vector held, so it has three entries, not four.
    settings.getServerList(replaced);
    EXPECT_EQ(3u, replaced.size());
}

TEST_F(ServerIpSettingTest, LocksTheParsersMutexFirstThenTheListsAtTheirSourcePositions)
{
    writeBytes(path(), FULL_FILE);
    ServerIpSetting settings;
    LockSites sites;
    ASSERT_TRUE(SystemInfoParserSettings::readServerIpSetting(path(), settings));
    ASSERT_TRUE(SystemInfoParserSettings::writeServerIpSetting(path(), settings));
    std::vector<ServerAddress> out;
    settings.getServers(1, out);
    settings.setServers(1, out);
    // The read and the write each lock the parser's mutex and then the list; getServers and
    // setServers each lock the list once.
    EXPECT_EQ((std::vector<std::string>{"SystemInfoParser:275", "ServerIpSetting:75", "SystemInfoParser:335",
                                        "ServerIpSetting:81", "ServerIpSetting:36", "ServerIpSetting:53"}),
              sites.positions());
}
