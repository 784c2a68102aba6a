#ifndef PROPERTY_H
#define PROPERTY_H

#include <string>
#include <utility>
#include <vector>

#include "device/IProperty.h"

// A property file held as the ordered list of its key/value pairs.
//
// File format: one pair a line, key "=" value, read with "\n" or "\r\n"
// line ends and a last line without one; a line beginning with "#" is a
// comment and a line without "=" is ignored; keys and values lose their
// surrounding spaces and every carriage return (parseKeyValueLine). A line
// is read in pieces of at most 255 bytes, each piece taken as a line of its
// own. Writing gives exactly key "=" value "\n" for each pair in list order.
//
// The list keeps the order in which pairs were loaded or first added; keys
// may repeat (the first one counts for get and set); nothing is ever
// removed. Keys compare byte for byte. load appends to the list. save
// replaces the file whole or not at all (AtomicFileWriter). No lock.
class Property : public IProperty
{
public:
    /// No file access.
    explicit Property(const std::string& path) : IProperty(path) {}
    ~Property() override = default;

    /// @returns false (list unchanged) when the file cannot be opened.
    bool load() override;
    /// A pair with an empty key gives no line. @returns false when the file
    /// could not be replaced; the old file is then as it was.
    bool save() override;
    bool getString(const std::string& key, std::string& value) const override;
    bool getInt(const std::string& key, int& value) const override;
    void setString(const std::string& key, const std::string& value) override;
    void setInt(const std::string& key, int value) override;
    void doNothing() override {}

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

#endif
