#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "thread/ThreadNameTable.h"

TEST(ThreadNameTable, ReaderFindsTheNamesPublishedBeforeIt)
{
    ThreadNameTable table;
    {
        const ThreadNameTable::Reader empty(table);
        EXPECT_EQ(nullptr, empty.find(5));
    }
    const std::string longName(300, 'n');
    table.publish({{5, "main"}, {9, longName}});
    const ThreadNameTable::Reader before(table);
    table.publish({{5, "renamed"}});
    const ThreadNameTable::Reader after(table);
    // A reader keeps the copy it pinned, whatever is published meanwhile.
    EXPECT_STREQ("main", before.find(5));
    EXPECT_EQ(longName, before.find(9));
    EXPECT_STREQ("renamed", after.find(5));
    EXPECT_EQ(nullptr, after.find(9));
    EXPECT_EQ(nullptr, after.find(6));
}

TEST(ThreadNameTable, ReadersDuringPublishingSeeWholeNames)
{
    // Copies are replaced and freed while readers use them: a reader must
    // see one whole name of those published, never freed memory (which the
    // sanitizer trees would report).
    ThreadNameTable table;
    const std::string first(200, 'a');
    const std::string second(300, 'b');
    table.publish({{1, first}});
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const ThreadNameTable::Reader reader(table);
                const char* name = reader.find(1);
                if (name == nullptr || (name != first && name != second))
                    ++wrong;
            }
        });
    }
    for (int n = 0; n < 2000; ++n)
        table.publish({{1, n % 2 == 0 ? second : first}, {n, "other"}});
    done = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(0, wrong.load());
}
