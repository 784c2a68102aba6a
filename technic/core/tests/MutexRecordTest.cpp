#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "core/MutexRecord.h"

namespace
{
// Storage for a record whose constructor never runs, as in static storage
// used by another static initialiser first.
alignas(MutexRecord) unsigned char g_zeroStorage[sizeof(MutexRecord)];

MutexRecord& zeroFilledRecord()
{
    memset(g_zeroStorage, 0, sizeof g_zeroStorage);
    return *reinterpret_cast<MutexRecord*>(g_zeroStorage);
}
} // namespace

TEST(MutexRecord, ZeroFilledRecordIsNotSetUpAndBlocksNothing)
{
    MutexRecord& record = zeroFilledRecord();
    EXPECT_FALSE(record.isInitialized());
    EXPECT_EQ(-2, record.lock());
    EXPECT_EQ(-2, record.lock()); // a second lock does not block
    EXPECT_EQ(-2, record.unlock());
    record.destroy();
    EXPECT_EQ(0u, record.getMarker());
}

TEST(MutexRecord, ConstructedRecordIsSetUp)
{
    MutexRecord record;
    EXPECT_TRUE(record.isInitialized());
    EXPECT_EQ(0x55aa55aau, record.getMarker());
    EXPECT_EQ(0, record.lock());
    EXPECT_EQ(0, record.unlock());
}

TEST(MutexRecord, InitOnSetUpRecordChangesNothing)
{
    MutexRecord record;
    ASSERT_EQ(0, record.lock());
    EXPECT_EQ(-1, record.init());
    EXPECT_EQ(0, record.unlock()); // still releases the mutex taken before
    EXPECT_EQ(0, record.lock());
    EXPECT_EQ(0, record.unlock());
}

TEST(MutexRecord, DestroyTakesItDownAndInitSetsItUpAgain)
{
    MutexRecord record;
    record.destroy();
    EXPECT_FALSE(record.isInitialized());
    EXPECT_EQ(0u, record.getMarker());
    EXPECT_EQ(-2, record.lock());
    EXPECT_EQ(0, record.init());
    EXPECT_EQ(0, record.lock());
    EXPECT_EQ(0, record.unlock());
}
