/*
 * Tests the key allocator behind KwMutex, the checker that sees every lock and unlock, and the
 * errors a mutex raises once its record has been taken down. KwMutexIDAlloc hands out the lowest
 * free bit of a bitmap of 32-bit words that grows ten words at a time, and each KwMutex holds one
 * key for its life. The expected messages differ between the two builds chosen by
 * KwVariant::legacyMutex.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "core/KwMutex.h"
#include "core/KwMutexGuard.h"
#include "core/KwMutexIDAlloc.h"
#include "core/KwVariant.h"
#include "core/NullKwMutexChecker.h"

namespace
{
struct Call
{
    std::string kind;
    const KwMutex* mutex;
    std::string file;
    int line;
    uint32_t key;
};

class RecordingChecker : public IKwMutexChecker
{
public:
    RecordingChecker() : IKwMutexChecker(7) {}
    void onLock(KwMutex* mutex, const char* file, int line, uint32_t key) override
    {
        // Copies the file text into a std::string, so the record stays valid after the caller's
        // buffer is gone.
        m_calls.push_back({"lock", mutex, file, line, key});
    }
    void onUnlock(KwMutex* mutex, const char* file, int line, uint32_t key) override
    {
        m_calls.push_back({"unlock", mutex, file, line, key});
    }
    std::vector<Call> m_calls;
};

// Installs a checker for one test.
class CheckerScope
{
public:
    explicit CheckerScope(IKwMutexChecker* checker) { KwMutex::setChecker(checker); }
    // Installing null puts back the default, so later tests see NullKwMutexChecker again.
    ~CheckerScope() { KwMutex::setChecker(nullptr); }
};

// A mutex whose record the test can take down.
class BreakableMutex : public KwMutex
{
public:
    void breakRecord() { record().destroy(); }
    void repairRecord() { record().init(); }
};

std::string hex(unsigned long value)
{
    char text[32];
    // Formats the address as the mutex message prints it: 0x, then lowercase hex with no padding.
    snprintf(text, sizeof text, "0x%lx", value);
    return text;
}
} // namespace

TEST(KwMutexIDAlloc, HandsOutTheLowestFreeKey)
{
    KwMutexIDAlloc alloc;
    EXPECT_EQ(0u, alloc.allocKey());
    EXPECT_EQ(1u, alloc.allocKey());
    EXPECT_EQ(2u, alloc.allocKey());
    // Ten words give keys 0 to 319 before any growth.
    EXPECT_EQ(10u, alloc.getWordCount());
    alloc.freeKey(1);
    EXPECT_EQ(1u, alloc.allocKey());
    // Key 1 comes back first as the lowest free key; after it, allocation goes on at 3.
    EXPECT_EQ(3u, alloc.allocKey());
}

TEST(KwMutexIDAlloc, GrowsByTenWordsWhenEveryKeyIsInUse)
{
    KwMutexIDAlloc alloc;
    for (uint32_t key = 0; key < 320; ++key)
        ASSERT_EQ(key, alloc.allocKey());
    EXPECT_EQ(10u, alloc.getWordCount());
    // Key 320 lies past the first ten words, so the bitmap grows to 20 words, which covers keys up
    // to 639.
    EXPECT_EQ(320u, alloc.allocKey());
    EXPECT_EQ(20u, alloc.getWordCount());
    alloc.freeKey(37);
    EXPECT_EQ(37u, alloc.allocKey());
    EXPECT_EQ(321u, alloc.allocKey());
}

TEST(KwMutexIDAlloc, KeyOutsideTheBitmapIsIgnored)
{
    KwMutexIDAlloc alloc;
    // Freeing a key past the end neither grows the bitmap nor marks any key.
    alloc.freeKey(5000); // nothing allocated yet
    EXPECT_EQ(0u, alloc.allocKey());
}

TEST(KwMutex, MutexesHoldDistinctKeysAndAFreedKeyIsReused)
{
    auto first = std::make_unique<KwMutex>();
    KwMutex second;
    EXPECT_NE(first->getKey(), second.getKey());
    const uint32_t freed = first->getKey();
    first.reset();
    KwMutex third;
    // The destroyed mutex gave its key back, and the next mutex made takes that same key.
    EXPECT_EQ(freed, third.getKey());
}

TEST(KwMutex, IsSetUpForItsWholeLife)
{
    KwMutex mutex;
    EXPECT_TRUE(mutex.isInitialized());
    // The constructor has already set the record up, so init answers -1, as a set-up MutexRecord
    // does.
    EXPECT_EQ(-1, mutex.init());
}

TEST(KwMutex, NullCheckerIsUsedWhenNoneIsInstalled)
{
    IKwMutexChecker* checker = KwMutex::getChecker();
    EXPECT_EQ(NullKwMutexChecker::getInstance(), checker);
    EXPECT_EQ(210, checker->getValue());
    KwMutex mutex;
    EXPECT_EQ(0, mutex.lock("Caller", 10));
    EXPECT_EQ(0, mutex.unlock("Caller", 11));
}

TEST(KwMutex, CheckerSeesEveryCallWithTheCallersPosition)
{
    RecordingChecker checker;
    CheckerScope scope(&checker);
    KwMutex mutex;
    EXPECT_EQ(0, mutex.lock("GThread", 131));
    EXPECT_EQ(0, mutex.unlock("GThread", 140));
    {
        KwMutexGuard guard(mutex, "ThreadInfoManager", 389);
    }
    ASSERT_EQ(4u, checker.m_calls.size());
    // The guard's unlock reports the guard's own file and line, not the place where the guard was
    // made, and that file text differs by build.
    const std::string guardFile = KwVariant::legacyMutex ? "/qov/code/product/technic/KwMutex" : "../technic/KwMutex";
    const Call expected[] = {
        {"lock", &mutex, "GThread", 131, mutex.getKey()},
        {"unlock", &mutex, "GThread", 140, mutex.getKey()},
        {"lock", &mutex, "ThreadInfoManager", 389, mutex.getKey()},
        {"unlock", &mutex, guardFile, 71, mutex.getKey()},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, checker.m_calls[i].kind);
        EXPECT_EQ(expected[i].mutex, checker.m_calls[i].mutex);
        EXPECT_EQ(expected[i].file, checker.m_calls[i].file);
        EXPECT_EQ(expected[i].line, checker.m_calls[i].line);
        EXPECT_EQ(expected[i].key, checker.m_calls[i].key);
    }
}

TEST(KwMutex, LockingABrokenMutexThrowsWithTheCallSite)
{
    BreakableMutex mutex;
    mutex.breakRecord();
    const std::string address = hex(reinterpret_cast<unsigned long>(static_cast<KwMutex*>(&mutex)));
    const std::string expected = KwVariant::legacyMutex
                                     ? "Mutex(" + address + ") not initialized,lock at line 42 of Caller.cpp "
                                     : "Mutex(" + address + ") not initialized(Key=0),lock at line 42 of Caller.cpp ";
    try {
        mutex.lock("Caller.cpp", 42);
        FAIL() << "no throw";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(expected, error.what());
    }
    // Sets the record up again before the mutex's destructor runs.
    mutex.repairRecord();
}

TEST(KwMutex, UnlockingABrokenMutex)
{
    BreakableMutex mutex;
    mutex.breakRecord();
    // The legacy build silently passes on the record's -2; the newer build throws, just as lock
    // does.
    if constexpr (KwVariant::legacyMutex) {
        CapturedOutput captured;
        EXPECT_EQ(-2, mutex.unlock("Caller.cpp", 43));
        EXPECT_EQ("", captured.text());
    } else {
        const std::string address = hex(reinterpret_cast<unsigned long>(static_cast<KwMutex*>(&mutex)));
        try {
            mutex.unlock("Caller.cpp", 43);
            FAIL() << "no throw";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ("Mutex(" + address + ") not initialized(Key=0),unlock at line 43 of Caller.cpp ",
                      std::string(error.what()));
        }
    }
    mutex.repairRecord();
}

TEST(KwMutex, OverlongFileNameIsCutNotOverflowed)
{
    BreakableMutex mutex;
    mutex.breakRecord();
    const std::string file(1000, 'f');
    try {
        mutex.lock(file.c_str(), 1);
        FAIL() << "no throw";
    } catch (const std::runtime_error& error) {
        // A 1000-character file name still yields a 255-character message: the text is cut instead
        // of growing with the name.
        EXPECT_EQ(255u, std::string(error.what()).size());
    }
    mutex.repairRecord();
}
