#ifndef I_PROPERTY_H
#define I_PROPERTY_H

#include <string>

// A key=value property file: the interface through which the system reads
// and writes the machine information and the network and server settings.
//
// An implementation is always made with the tracking allocator and handed at
// once to a SafePointer<IProperty>; the last handle deletes it through the
// virtual destructor. It holds the file's path for its whole life and opens
// the file only within load and save. No lock: one thread at a time per
// object; callers serialise their own use.
class IProperty
{
public:
    explicit IProperty(const std::string& path) : m_strPath(path) {}
    virtual ~IProperty() = default;
    IProperty(const IProperty&) = delete;
    IProperty& operator=(const IProperty&) = delete;

    /// Appends the file's pairs to the list. @returns false when the file cannot be opened.
    virtual bool load() = 0;
    /// Replaces the file whole with every pair of the list.
    /// @returns false when it could not be written (the old file then stays).
    virtual bool save() = 0;
    /// @returns true and the value of the first pair with exactly that key;
    /// false (value untouched) when there is none.
    virtual bool getString(const std::string& key, std::string& value) const = 0;
    /// @returns true and the leading base-10 number of the value (0 when it
    /// has none); false (value untouched) when the key is missing.
    virtual bool getInt(const std::string& key, int& value) const = 0;
    /// Replaces the value of the first pair with that key, or appends the pair.
    virtual void setString(const std::string& key, const std::string& value) = 0;
    /// setString with the value's decimal text.
    virtual void setInt(const std::string& key, int value) = 0;
    /// Does nothing.
    virtual void doNothing() = 0;

    const std::string& getPath() const { return m_strPath; }

private:
    std::string m_strPath;
};

#endif
