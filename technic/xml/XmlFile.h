#ifndef XML_FILE_H
#define XML_FILE_H

#include <cstdint>
#include <string>

class TiXmlElement;

// Typed access to the attributes of one element, and whole-file reading and
// writing of configuration texts.
//
// An XmlFile is made on the stack for one access; it borrows its element
// (which may be null) and never deletes it. Property values are texts:
// strings unchanged, integers "%d", unsigned 64-bit integers "%llu", truth
// values "true"/"false" (read back in any letter case), floating-point numbers
// "%f". Setting an attribute that exists replaces its text in place; a new
// one goes after the others, and attributes print in that order.
//
// The file operations of the named variant (KwVariant::wideNameXmlFiles)
// take the path as UTF-8 and use the file that the wide-name open of File
// reaches: a path that does not convert (malformed UTF-8, or a character the
// locale cannot write) fails.
//
// Results: 1 for success, 0 for failure (a null element, a missing
// attribute, a file that cannot be read or written whole). Nothing locks:
// one thread at a time per element; the file operations take no lock
// between processes.
class XmlFile
{
public:
    /// code: the encoding code of the node or item that makes this access.
    XmlFile(TiXmlElement* element, uint32_t code) : m_pElement(element), m_nEncoding(code) {}

    /// @returns 1 and the attribute's text; 0 (out unchanged) when missing.
    int getString(const std::string& key, std::string& out) const;
    /// @returns 1 and the leading base-10 number (saturated to 32 bits, as on
    /// the camera); 0 and out = 0 when missing, 0 and out untouched for a null element.
    int getInt(const std::string& key, int& out) const;
    /// @returns 1 and the text scanned as "%llu" (out unchanged when it does not scan); 0 when missing.
    int getUInt64(const std::string& key, uint64_t& out) const;
    /// @returns 1, out = true/false for "true"/"false" in any letter case and
    /// unchanged for any other text; 0 when missing.
    int getBool(const std::string& key, bool& out) const;
    /// @returns 1 and strtod of the text; 0 when missing.
    int getDouble(const std::string& key, double& out) const;

    /// Stores the first storedLength bytes of the value. @returns 1; 0 for a null value.
    int setString(const std::string& key, const char* value);
    /// @returns 1.
    int setString(const std::string& key, const std::string& value);
    /// "%d". @returns 1.
    int setInt(const std::string& key, int value);
    /// "%llu". @returns 1.
    int setUInt64(const std::string& key, uint64_t value);
    /// "true"/"false". @returns 1.
    int setBool(const std::string& key, bool value);
    /// "%f". @returns 1; 0 (nothing set) for a value whose text would pass 255
    /// bytes (magnitudes above about 1e248).
    int setDouble(const std::string& key, double value);

    /// @returns how many bytes of a string value the setters store: all of
    /// them; in Corvane's converting tool (KwVariant::convertingXmlTool) the
    /// length of the value converted to the other charset and back, so a
    /// value is cut before its first character the other charset lacks.
    static size_t storedLength(const std::string& value, uint32_t code);

    /// Reads a whole regular file, NUL bytes included. @returns 1 and the
    /// bytes in out; 0 (out unchanged) for a missing, unreadable or empty
    /// file, and for a folder, FIFO or device.
    static int readFile(const std::string& path, std::string& out);
    /// Replaces the file whole (see AtomicFileWriter). @returns 1, or 0 with
    /// the old file unchanged.
    static int writeFile(const std::string& path, const std::string& text);

private:
    /// @returns the attribute's text, null when the element is null or has none.
    const char* attribute(const std::string& key) const;
    int store(const std::string& key, const std::string& text);

    TiXmlElement* m_pElement;
    uint32_t m_nEncoding;
};

#endif
