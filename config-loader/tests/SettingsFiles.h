#ifndef SETTINGS_FILES_H
#define SETTINGS_FILES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "ScopedTempDir.h"
#include "TestFiles.h"

// What the tests of the network and server settings files share: a file in
// a scoped folder read with one of SystemInfoParserSettings' readers, and texts of
// such files and of the settings' lists.

template <class Settings, bool (*Read)(const std::string&, Settings&)>
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.path().empty()); }

    std::string path() const { return m_dir.file("settings.ini"); }

    /// Writes the text and reads it, expecting the result. @returns what the read printed.
    std::string read(const std::string& text, Settings& settings, bool expected)
    {
        writeBytes(path(), text);
        CapturedOutput captured;
        EXPECT_EQ(expected, Read(path(), settings));
        return captured.text();
    }

    ScopedTempDir m_dir;
};

/// The text without the first line of that key.
inline std::string withoutLine(const std::string& text, const std::string& key)
{
    const size_t start = text.find(key + "=");
    return text.substr(0, start) + text.substr(text.find('\n', start) + 1);
}

/// Each entry of a list as describe gives it.
template <class Entry, class Describe>
std::vector<std::string> describeEach(const std::vector<Entry>& list, Describe describe)
{
    std::vector<std::string> texts;
    for (const Entry& entry : list)
        texts.push_back(describe(entry));
    return texts;
}

#endif
