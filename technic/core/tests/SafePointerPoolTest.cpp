#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "core/KwRuntimeError.h"
#include "core/KwVariant.h"
#include "core/SafePointerPool.h"

namespace
{
// A distinct, never dereferenced address for each fake object.
void* fakeObject(uintptr_t n)
{
    return reinterpret_cast<void*>(0x1000 + n * 16);
}

// Adds until the pool refuses; returns every record handed out.
std::vector<SafePointerRecord*> fillPool(SafePointerPool& pool, std::string* error)
{
    std::vector<SafePointerRecord*> records;
    try {
        for (uintptr_t n = 0;; ++n)
            records.push_back(pool.add(fakeObject(n), "4Fake"));
    } catch (const KwRuntimeError& e) {
        *error = e.what();
    }
    return records;
}
} // namespace

TEST(SafePointerPool, FreshPoolHandsOutRecordsFromOne)
{
    SafePointerPool pool;
    EXPECT_EQ(128u, pool.getRecordCount());
    for (uint32_t index = 1; index <= 5; ++index) {
        SafePointerRecord* record = pool.add(fakeObject(index), "4Fake");
        EXPECT_EQ(index, record->getIndex());
        EXPECT_EQ(1, record->getCount());
        EXPECT_EQ(fakeObject(index), record->getPointer());
    }
}

TEST(SafePointerPool, RecordGivenBackLastIsSkipped)
{
    SafePointerPool pool;
    std::vector<SafePointerRecord*> records;
    for (int n = 1; n <= 127; ++n)
        records.push_back(pool.add(fakeObject(n), "4Fake"));
    // Records 1 to 127 in use, record 0 free but last freed: the pool grows.
    SafePointerRecord* grown = pool.add(fakeObject(128), "4Fake");
    EXPECT_EQ(128u, grown->getIndex());
    EXPECT_EQ(256u, pool.getRecordCount());

    for (int n = 129; n <= 255; ++n)
        records.push_back(pool.add(fakeObject(n), "4Fake"));
    // Now every record but 0 is in use. Give back 5: the next add takes 0.
    SafePointerRecord* five = records[4];
    ASSERT_EQ(5u, five->getIndex());
    pool.remove(five, "4Fake");
    EXPECT_EQ(nullptr, five->getPointer());
    EXPECT_EQ(0u, pool.add(fakeObject(900), "4Fake")->getIndex());
    // Only 5 is free, and it was given back last: the pool grows instead.
    EXPECT_EQ(256u, pool.add(fakeObject(901), "4Fake")->getIndex());
    EXPECT_EQ(384u, pool.getRecordCount());
    // After another record comes back, 5 can be found again.
    ASSERT_EQ(10u, records[9]->getIndex());
    pool.remove(records[9], "4Fake");
    EXPECT_EQ(5u, pool.add(fakeObject(902), "4Fake")->getIndex());
}

TEST(SafePointerPool, RefusesToGrowPastItsLimit)
{
    SafePointerPool pool;
    std::string error;
    std::vector<SafePointerRecord*> records = fillPool(pool, &error);
    EXPECT_EQ(20096u, pool.getRecordCount());
    // Record 0, the last freed at start, was never taken.
    EXPECT_EQ(20095u, records.size());
    if constexpr (KwVariant::poolNames)
        EXPECT_EQ("too much safe poniter(NameMapSize=1)(PointerCount=20095)(4Fake,20095)", error);
    else
        EXPECT_EQ("too much safe poniter", error);

    // Still usable. Give back A: record 0 is found now; then A is skipped.
    SafePointerRecord* a = records[1000];
    SafePointerRecord* b = records[7];
    pool.remove(a, "4Fake");
    EXPECT_EQ(0u, pool.add(fakeObject(50000), "4Fake")->getIndex());
    EXPECT_THROW(pool.add(fakeObject(50001), "4Fake"), KwRuntimeError);
    EXPECT_EQ(20096u, pool.getRecordCount());
    // Give back B: the next add returns A.
    const uint32_t aIndex = a->getIndex();
    pool.remove(b, "4Fake");
    EXPECT_EQ(aIndex, pool.add(fakeObject(50002), "4Fake")->getIndex());
}

TEST(SafePointerPool, GivingARecordBackTwiceThrows)
{
    SafePointerPool pool;
    SafePointerRecord* record = pool.add(fakeObject(1), "4Fake");
    pool.remove(record, "4Fake");
    try {
        pool.remove(record, "4Fake");
        FAIL() << "no throw";
    } catch (const KwRuntimeError& e) {
        EXPECT_STREQ("double free poniter(0x00000000)", e.what());
    }
    // Still usable; record 0 is no longer the last freed, so it is found.
    EXPECT_EQ(0u, pool.add(fakeObject(2), "4Fake")->getIndex());
}

TEST(SafePointerPool, WarnsOnEveryAddAndRemovePast19000Records)
{
    SafePointerPool pool;
    std::vector<SafePointerRecord*> records;
    // Record 0 stays free, so the pool grows to 19072 records (149 blocks) at
    // the 18944th add; records 1 to 19070 in use leave record 19071 free.
    CapturedOutput filling;
    for (uintptr_t n = 1; n <= 19070; ++n)
        records.push_back(pool.add(fakeObject(n), "4Fake"));
    const std::string quiet = filling.text();
    EXPECT_EQ(19072u, pool.getRecordCount());

    CapturedOutput pastTheLimit;
    pool.add(fakeObject(0xabcde), "4Fake");
    pool.remove(records[3], "4Fake");
    const std::string loud = pastTheLimit.text();

    if constexpr (KwVariant::poolWarnings) {
        // Adds 18944 to 19070 found the pool past 19000 records.
        EXPECT_EQ(127, std::count(quiet.begin(), quiet.end(), '\n'));
        char expected[512];
        snprintf(expected, sizeof expected,
                 "Warning:too many SafePointer! new 4Fake, pointer = 0x%08lx, current SafePointor total num = 19072\n"
                 "Warning:too many SafePointer! delete 4Fake, pointer = 0x%08lx, current SafePointor total num = "
                 "19072\n",
                 reinterpret_cast<unsigned long>(fakeObject(0xabcde)), reinterpret_cast<unsigned long>(fakeObject(4)));
        EXPECT_EQ(expected, loud);
    } else {
        EXPECT_EQ("", quiet);
        EXPECT_EQ("", loud);
    }
}
