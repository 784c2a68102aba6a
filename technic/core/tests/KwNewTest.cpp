#include <gtest/gtest.h>

#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KW_TEST_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KW_TEST_SANITIZER_ALLOCATOR 1
#endif
#if defined(KW_TEST_SANITIZER_ALLOCATOR)
// The sanitizer runtimes' own count (their allocator interface; GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "core/KwNew.h"
#include "core/KwVariant.h"
#include "core/Platform.h"

namespace
{
struct Slot
{
    unsigned long address;
    std::string file;
    int line;
    int size;
    int thread;
};

// Dumps the history and parses its 100 slot lines.
std::vector<Slot> readHistory(std::string* header = nullptr)
{
    CapturedOutput captured;
    dumpMemHistory();
    std::istringstream dump(captured.text());
    std::string line;
    std::string head;
    std::vector<Slot> slots;
    while (std::getline(dump, line)) {
        // "Latest newed Mem:address(0x%08lx),alloc in %s line %d size=%d,pid=%d"; the file may hold spaces.
        Slot slot{};
        const size_t fileStart = line.find(",alloc in ");
        const size_t fileEnd = line.rfind(" line ");
        if (sscanf(line.c_str(), "Latest newed Mem:address(0x%lx)", &slot.address) == 1 &&
            fileStart != std::string::npos && fileEnd != std::string::npos &&
            sscanf(line.c_str() + fileEnd, " line %d size=%d,pid=%d", &slot.line, &slot.size, &slot.thread) == 3) {
            slot.file = line.substr(fileStart + 10, fileEnd - fileStart - 10);
            slots.push_back(slot);
        } else {
            head += line + "\n";
        }
    }
    if (header != nullptr)
        *header = head;
    return slots;
}

int expectedThread()
{
    return KwVariant::historyByProcess ? static_cast<int>(getpid()) : kwGettid();
}

// Large enough that no other allocation of the test can hide it.
constexpr size_t BIG_BLOCK = 1 << 20;

class BigThrower
{
public:
    BigThrower() { throw 1; }

private:
    char m_payload[BIG_BLOCK];
};

// The bytes the process's allocator counts in allocated blocks now (the
// sanitizers replace the allocator and keep their own count).
size_t allocatedBytes()
{
#if defined(KW_TEST_SANITIZER_ALLOCATOR)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

bool historyHas(const char* file, int line, int size)
{
    for (const Slot& slot : readHistory())
        if (slot.file == file && slot.line == line && slot.size == size)
            return true;
    return false;
}
} // namespace

TEST(MemHistory, DumpHasAHeaderAndHundredSlots)
{
    std::string header;
    std::vector<Slot> slots = readHistory(&header);
    EXPECT_EQ(100u, slots.size());
    for (const Slot& slot : slots) {
        if (slot.address == 0) {
            EXPECT_EQ("NULL File", slot.file);
        }
    }
    const std::string thread = KwVariant::historyByProcess ? "\tFailed Process=" : "\tFailed threadId=";
    EXPECT_EQ("Mem History:\n" + thread + std::to_string(expectedThread()) + "\n", header);
}

TEST(MemHistory, ZeroSizeAllocationRecordsOneByte)
{
    char* block = static_cast<char*>(operator new(0, "ZeroSize", 5));
    block[0] = 'x'; // one usable byte
    bool found = false;
    for (const Slot& slot : readHistory()) {
        if (slot.address == reinterpret_cast<unsigned long>(block)) {
            found = true;
            EXPECT_EQ("ZeroSize", slot.file);
            EXPECT_EQ(5, slot.line);
            EXPECT_EQ(1, slot.size);
            EXPECT_EQ(expectedThread(), slot.thread);
        }
    }
    EXPECT_TRUE(found);
    operator delete(block);
}

TEST(MemHistory, RingKeepsTheLastHundred)
{
    std::vector<int*> blocks;
    for (int line = 1; line <= 101; ++line)
        blocks.push_back(new ("RingProbe", line) int(line));
    std::vector<Slot> slots = readHistory();
    ASSERT_EQ(100u, slots.size());
    // Allocation 101 took the slot of allocation 1; each slot follows the one before.
    size_t newest = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].line == 101)
            newest = i;
    }
    for (int back = 0; back < 100; ++back) {
        const Slot& slot = slots[(newest + 100 - back) % 100];
        EXPECT_EQ("RingProbe", slot.file);
        EXPECT_EQ(101 - back, slot.line);
        EXPECT_EQ(static_cast<int>(sizeof(int)), slot.size);
    }
    for (int* block : blocks)
        delete block;
}

TEST(MemHistory, ArrayFormIsTrackedToo)
{
    char* text = new ("StringParser", 33) char[40];
    bool found = false;
    for (const Slot& slot : readHistory())
        found = found || (slot.file == "StringParser" && slot.line == 33 && slot.size == 40);
    EXPECT_TRUE(found);
    delete[] text;
}

TEST(MemHistory, ThrowingConstructorFreesItsBlock)
{
    // The matching placement delete must give the block back. The history
    // keeps the block's address, so a leak checker would count a block that
    // was never freed as reachable: the allocator's count is what tells.
    const size_t before = allocatedBytes();
    EXPECT_THROW(new ("Thrower", 1) BigThrower, int);
    EXPECT_TRUE(historyHas("Thrower", 1, static_cast<int>(sizeof(BigThrower))));
    EXPECT_LT(allocatedBytes(), before + BIG_BLOCK / 2);

    EXPECT_THROW(new ("Thrower", 2) BigThrower[3], int);
    EXPECT_TRUE(historyHas("Thrower", 2, static_cast<int>(3 * sizeof(BigThrower))));
    EXPECT_LT(allocatedBytes(), before + BIG_BLOCK / 2);
}

TEST(PathEndTrimSlashes, CutsTrailingSlashesOnly)
{
    const struct
    {
        const char* path;
        const char* kept;
    } cases[] = {
        {"a//", "a"},       {"a/", "a"},   {"a", "a"},         {"ab", "ab"}, {"//", ""}, {"/", ""},
        {"", ""},           {"/x/", "/x"}, {"/mnt/mtd/config///", "/mnt/mtd/config"},
    };
    for (const auto& c : cases) {
        const char* end = pathEndTrimSlashes(c.path);
        EXPECT_EQ(c.kept, std::string(c.path, end)) << c.path;
    }
}
