/*
 * Reads and writes one element's attributes as text, converting numbers and truth values with the
 * text helpers and sscanf/snprintf, and loads or saves whole configuration files. Every setter
 * ends in store. Every getter except getInt starts from attribute, which turns a null element into
 * result 0 without touching out. String values are first cut to storedLength, which depends on the
 * build variant and the encoding code. File reads fail whole, and writes go through an atomic
 * writer, under a converted name in the wide-name variant.
 */
#include "xml/XmlFile.h"

#include <tinyxml.h>

#include <climits>
#include <cstdio>
#include <memory>

#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "io/AtomicFileWriter.h"
#include "io/File.h"
#include "text/encoding_convert.h"
#include "text/value_convert.h"

const char* XmlFile::attribute(const std::string& key) const
{
    return m_pElement == nullptr ? nullptr : m_pElement->Attribute(key.c_str());
}

int XmlFile::store(const std::string& key, const std::string& text)
{
    if (m_pElement == nullptr)
        return 0;
    m_pElement->SetAttribute(key, text);
    return 1;
}

int XmlFile::getString(const std::string& key, std::string& out) const
{
    const char* text = attribute(key);
    if (text == nullptr)
        return 0;
    out = text;
    return 1;
}

int XmlFile::getInt(const std::string& key, int& out) const
{
    // Checked before attribute so a null element leaves out untouched, while a missing attribute
    // below sets out to 0.
    if (m_pElement == nullptr)
        return 0;
    const char* text = attribute(key);
    if (text == nullptr) {
        out = 0;
        return 0;
    }
    return stringToValue(text, out);
}

int XmlFile::getUInt64(const std::string& key, uint64_t& out) const
{
    const char* text = attribute(key);
    if (text == nullptr)
        return 0;
    unsigned long long value = 0;
    if (sscanf(text, "%llu", &value) == 1)
        out = value;
    // A text that does not scan as "%llu" still returns 1 with out unchanged; only a missing
    // attribute returns 0.
    return 1;
}

int XmlFile::getBool(const std::string& key, bool& out) const
{
    const char* text = attribute(key);
    if (text == nullptr)
        return 0;
    // Any other text leaves out as it was and still counts as read.
    (void)stringToValue(text, out);
    return 1;
}

int XmlFile::getDouble(const std::string& key, double& out) const
{
    const char* text = attribute(key);
    if (text == nullptr)
        return 0;
    return stringToValue(text, out);
}

int XmlFile::setString(const std::string& key, const char* value)
{
    if (value == nullptr)
        return 0;
    return setString(key, std::string(value));
}

int XmlFile::setString(const std::string& key, const std::string& value)
{
    // Where storedLength equals the size, as outside the converting tool, substr keeps the whole
    // value.
    return store(key, value.substr(0, storedLength(value, m_nEncoding)));
}

int XmlFile::setInt(const std::string& key, int value)
{
    std::string text;
    valueToString(value, text);
    return store(key, text);
}

int XmlFile::setUInt64(const std::string& key, uint64_t value)
{
    // 100 bytes hold the 20 digits of the largest 64-bit value with room to spare.
    char text[100] = {};
    snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return store(key, text);
}

int XmlFile::setBool(const std::string& key, bool value)
{
    std::string text;
    valueToString(value, text);
    return store(key, text);
}

int XmlFile::setDouble(const std::string& key, double value)
{
    std::string text;
    // A failed conversion returns before store, so an existing attribute keeps its old text.
    if (valueToString(value, text) == 0)
        return 0;
    return store(key, text);
}

size_t XmlFile::storedLength(const std::string& value, uint32_t code)
{
    // Corvane's converting tool keeps only what its save and its next load
    // can carry through the other charset.
    if constexpr (KwVariant::convertingXmlTool)
        return roundTripEncoding(value, code);
    (void)code;
    return value.size();
}

int XmlFile::readFile(const std::string& path, std::string& out)
{
    // A folder, a FIFO or a device is not a configuration file: it fails at
    // once, as a missing file does.
    constexpr File::Accept REGULAR = File::Accept::REGULAR_ONLY;
    File file;
    const int opened = KwVariant::wideNameXmlFiles ? file.openUtf8(path.c_str(), File::READ, REGULAR)
                                                   : file.open(path.c_str(), File::READ, REGULAR);
    if (opened == 0)
        return 0;
    const int64_t size = file.getSize();
    // A size below 1 (an empty file) fails like a missing one, and the INT_MAX bound keeps the
    // cast to int below exact.
    if (size < 1 || size > INT_MAX)
        return 0;
    const int count = static_cast<int>(size);
    std::unique_ptr<char[]> buffer(new ("XmlFile", 18) char[count]);
    // A short read fails before assign, so out is only ever replaced by the whole file.
    if (file.read(buffer.get(), count) != count)
        return 0;
    out.assign(buffer.get(), static_cast<size_t>(count));
    return 1;
}

int XmlFile::writeFile(const std::string& path, const std::string& text)
{
    if (!KwVariant::wideNameXmlFiles)
        return writeFileAtomically(path, text);
    // The file that the wide-name open of the path would open.
    std::string name;
    if (File::utf8PathName(path.c_str(), name) == 0)
        return 0;
    return writeFileAtomically(name, text);
}
