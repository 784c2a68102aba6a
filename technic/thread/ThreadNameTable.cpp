#include "thread/ThreadNameTable.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <memory>
#include <utility>

// One copy of the names, in ascending thread id.
struct ThreadNameTable::Copy
{
    std::vector<std::pair<int, std::string>> m_entries;
    std::atomic<int> m_nReaders{0};
    Copy* m_pNextRetired = nullptr;
};

ThreadNameTable::Reader::Reader(const ThreadNameTable& table)
{
    // Between taking the copy and pinning it, the publisher waits for this
    // reader; with signals blocked no handler can stretch that moment.
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    table.m_nPinning.fetch_add(1);
    m_pCopy = table.m_pCurrent.load();
    if (m_pCopy != nullptr)
        m_pCopy->m_nReaders.fetch_add(1);
    table.m_nPinning.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

ThreadNameTable::Reader::~Reader()
{
    if (m_pCopy != nullptr)
        m_pCopy->m_nReaders.fetch_sub(1);
}

const char* ThreadNameTable::Reader::find(int tid) const
{
    if (m_pCopy == nullptr)
        return nullptr;
    for (const auto& entry : m_pCopy->m_entries) {
        if (entry.first == tid)
            return entry.second.c_str();
    }
    return nullptr;
}

ThreadNameTable::~ThreadNameTable()
{
    replace(nullptr);
}

void ThreadNameTable::publish(const std::map<int, std::string>& names)
{
    auto next = std::make_unique<Copy>();
    next->m_entries.assign(names.begin(), names.end());
    replace(next.release());
}

void ThreadNameTable::replace(Copy* next)
{
    Copy* replaced = m_pCurrent.exchange(next);
    // A reader that took the replaced copy may not have pinned it yet.
    while (m_nPinning.load() != 0)
        sched_yield();
    if (replaced != nullptr) {
        replaced->m_pNextRetired = m_pRetired;
        m_pRetired = replaced;
    }
    freeUnpinned();
}

void ThreadNameTable::freeUnpinned()
{
    // No reader can pin a retired copy any more, so its count only falls.
    Copy** link = &m_pRetired;
    while (*link != nullptr) {
        Copy* copy = *link;
        if (copy->m_nReaders.load() == 0) {
            *link = copy->m_pNextRetired;
            delete copy;
        } else {
            link = &copy->m_pNextRetired;
        }
    }
}
