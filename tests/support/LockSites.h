#ifndef LOCK_SITES_H
#define LOCK_SITES_H

#include <string>
#include <vector>

#include "core/IKwMutexChecker.h"
#include "core/KwMutex.h"

// The source positions at which KwMutex locks are taken while an object of
// this class lives: it installs itself as the process's lock checker, and
// puts the null checker back when it goes. One thread at a time.
class LockSites : public IKwMutexChecker
{
public:
    struct Site
    {
        const KwMutex* mutex;
        std::string file;
        int line;
    };

    LockSites() : IKwMutexChecker(0) { KwMutex::setChecker(this); }
    ~LockSites() override { KwMutex::setChecker(nullptr); }
    LockSites(const LockSites&) = delete;
    LockSites& operator=(const LockSites&) = delete;

    void onLock(KwMutex* mutex, const char* file, int line, uint32_t) override { m_sites.push_back({mutex, file, line}); }
    void onUnlock(KwMutex*, const char*, int, uint32_t) override {}

    /// The "file:line" of every lock taken so far, in order.
    std::vector<std::string> positions() const
    {
        std::vector<std::string> texts;
        for (const Site& site : m_sites)
            texts.push_back(site.file + ":" + std::to_string(site.line));
        return texts;
    }
    const std::vector<Site>& sites() const { return m_sites; }

private:
    std::vector<Site> m_sites;
};

#endif
