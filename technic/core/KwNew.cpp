#include "core/KwNew.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "core/KwVariant.h"
#include "core/MutexRecord.h"
#include "core/MutexRecordGuard.h"
#include "core/Platform.h"

namespace
{
struct MemHistoryEntry
{
    const char* m_pFile = "NULL File";
    int32_t m_nLine = 0;
    uint32_t m_nSize = 0;
    void* m_pAddress = nullptr;
    int32_t m_nThread = 0;
};

constexpr uint32_t HISTORY_SLOTS = 100;

// The ring and the index are constant-initialised, so allocations made by
// static initialisers before the lock's constructor has run are kept; the
// lock is not set up until then and is passed over (one thread only, then).
MemHistoryEntry g_ring[HISTORY_SLOTS];
uint32_t g_nNext = 0;
MutexRecord g_historyLock;

int32_t allocatingThread()
{
    if constexpr (KwVariant::historyByProcess)
        return static_cast<int32_t>(getpid());
    return kwGettid();
}

void remember(void* address, std::size_t size, const char* file, int line)
{
    MutexRecordGuard guard(g_historyLock);
    MemHistoryEntry& slot = g_ring[g_nNext];
    slot.m_pAddress = address;
    slot.m_nThread = allocatingThread();
    slot.m_nSize = static_cast<uint32_t>(size);
    slot.m_nLine = line;
    slot.m_pFile = file;
    g_nNext = (g_nNext + 1) % HISTORY_SLOTS;
}

template <class Allocate>
void* allocateTracked(std::size_t size, const char* file, int line, Allocate allocate)
{
    if (size == 0)
        size = 1;
    void* block = allocate(size);
    // The tracking operators may raise nothing but KwBadAlloc, which nothing
    // raises: running out of memory ends the program.
    if (block == nullptr)
        std::terminate();
    remember(block, size, file, line);
    return block;
}
} // namespace

void* operator new(std::size_t size, const char* file, int line)
{
    return allocateTracked(size, file, line,
                           [](std::size_t bytes) { return ::operator new(bytes, std::nothrow); });
}

void* operator new[](std::size_t size, const char* file, int line)
{
    return allocateTracked(size, file, line,
                           [](std::size_t bytes) { return ::operator new[](bytes, std::nothrow); });
}

void operator delete(void* block, const char*, int) noexcept
{
    ::operator delete(block);
}

void operator delete[](void* block, const char*, int) noexcept
{
    ::operator delete[](block);
}

void dumpMemHistory()
{
    puts("Mem History:");
    if constexpr (KwVariant::historyByProcess)
        printf("\tFailed Process=%d\n", static_cast<int>(getpid()));
    else
        printf("\tFailed threadId=%d\n", kwGettid());
    MutexRecordGuard guard(g_historyLock);
    for (const MemHistoryEntry& slot : g_ring)
        printf("Latest newed Mem:address(0x%08lx),alloc in %s line %d size=%d,pid=%d\n", kwAddress(slot.m_pAddress),
               slot.m_pFile, slot.m_nLine, static_cast<int>(slot.m_nSize), slot.m_nThread);
}

const char* pathEndTrimSlashes(const char* path)
{
    const char* end = path + strlen(path);
    while (end > path && end[-1] == '/')
        --end;
    return end;
}
