#ifndef SCOPED_TEMP_DIR_H
#define SCOPED_TEMP_DIR_H

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

// A fresh folder under $TMPDIR (/tmp when unset) for one test, removed with
// all it holds when the object goes. Tests never touch the host's real /mnt,
// /hd1 or /var.
class ScopedTempDir
{
public:
    ScopedTempDir()
    {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kwtest.XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr)
            m_strPath = pattern;
    }
    ~ScopedTempDir()
    {
        if (!m_strPath.empty())
            nftw(m_strPath.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    /// Empty when the folder could not be made.
    const std::string& path() const { return m_strPath; }
    std::string file(const std::string& name) const { return m_strPath + "/" + name; }

private:
    static int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

    std::string m_strPath;
};

#endif
