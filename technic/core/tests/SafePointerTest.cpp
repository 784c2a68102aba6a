#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CapturedOutput.h"
#include "core/KwRuntimeError.h"
#include "core/SafePointer.h"

// The test types live in the global namespace, like the framework's own, so
// that their mangled names are the short form the reports use.
static std::atomic<int> g_widgetsAlive{0};

class Widget
{
public:
    explicit Widget(int value = 0) : m_nValue(value) { ++g_widgetsAlive; }
    virtual ~Widget() { --g_widgetsAlive; }
    int value() const { return m_nValue; }

private:
    int m_nValue;
};

class Gadget : public Widget
{
public:
    Gadget() : Widget(9) {}
};

class Plain
{
};

// A singly linked list node that owns the rest of the list.
class Link
{
public:
    explicit Link(int value) : m_nValue(value) { ++g_widgetsAlive; }
    ~Link() { --g_widgetsAlive; }
    int value() const { return m_nValue; }

    SafePointer<Link> m_next;

private:
    int m_nValue;
};

namespace
{
// Runs the call, expecting it to throw KwRuntimeError; returns what it
// printed and the error's text.
template <class Call>
std::pair<std::string, std::string> expectThrow(Call call)
{
    CapturedOutput captured;
    std::string text = "<no throw>";
    try {
        call();
    } catch (const KwRuntimeError& error) {
        text = error.what();
    }
    return {captured.text(), text};
}

class SafePointerTest : public testing::Test
{
protected:
    void SetUp() override { g_widgetsAlive = 0; }
    void TearDown() override { EXPECT_EQ(0, g_widgetsAlive); }
};
} // namespace

TEST_F(SafePointerTest, TypeNamesAreMangled)
{
    EXPECT_STREQ("6Widget", SafePointer<Widget>::typeName());
    EXPECT_STREQ("5Plain", SafePointer<Plain>::typeName());
}

TEST_F(SafePointerTest, MisuseIsReportedAndThrown)
{
    const std::string prefix = "SafePointer Report:6Widget ";
    struct Case
    {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Construct from NULL original pointer", [] { SafePointer<Widget> p(static_cast<Widget*>(nullptr)); }},
        {"Construct from NULL <T>pointer",
         [] {
             SafePointer<Widget> empty;
             SafePointer<Widget> copy(empty);
         }},
        {"Assigned NULL <T>pointer",
         [] {
             SafePointer<Widget> empty;
             SafePointer<Widget> live(new Widget);
             live = empty;
         }},
        {"Use NULL pointer ->",
         [] {
             SafePointer<Widget> empty;
             empty->value();
         }},
        {"dynamic pointer cast NULL pointer",
         [] {
             SafePointer<Widget> empty;
             SafePointer<Gadget> cast(empty);
         }},
    };
    for (const Case& c : cases) {
        auto [printed, text] = expectThrow(c.call);
        EXPECT_EQ(prefix + c.text, text);
        EXPECT_EQ(prefix + c.text + "\n", printed);
    }
}

TEST_F(SafePointerTest, SelfAssignmentDoesNothing)
{
    SafePointer<Widget> empty;
    empty = empty;
    SafePointer<Widget> live(new Widget(3));
    live = live;
    EXPECT_EQ(3, live->value());
    EXPECT_EQ(1, g_widgetsAlive);
}

TEST_F(SafePointerTest, LastHandleDeletesTheObjectOnce)
{
    {
        SafePointer<Widget> first(new Widget(1));
        {
            SafePointer<Widget> second(first);
            SafePointer<Widget> third(second);
            EXPECT_EQ(1, third->value());
        }
        EXPECT_EQ(1, g_widgetsAlive);
    }
    EXPECT_EQ(0, g_widgetsAlive);
}

TEST_F(SafePointerTest, AssignmentMovesOneShareBetweenObjects)
{
    SafePointer<Widget> a1(new Widget(1));
    SafePointer<Widget> a2(a1);
    SafePointer<Widget> b(new Widget(2));
    a1 = b; // a's object keeps one handle, b's object gains one
    EXPECT_EQ(2, g_widgetsAlive);
    EXPECT_EQ(2, a1->value());
    a2 = b; // a's last handle goes
    EXPECT_EQ(1, g_widgetsAlive);
    EXPECT_EQ(2, a2->value());
}

// The source lives inside the object that the assignment releases: the
// handle must take what it needs from the source before giving up its share
// (the sanitizer trees report the read of the freed node otherwise).
TEST_F(SafePointerTest, AssignmentFromInsideTheReleasedObject)
{
    SafePointer<Link> head(new Link(1));
    SafePointer<Link> tail = head;
    for (int value = 2; value <= 4; ++value) {
        SafePointer<Link> next(new Link(value));
        tail->m_next = next;
        tail = next;
    }
    // From here on each node's only handle is the one before it (head for the first).
    tail = SafePointer<Link>(new Link(0));
    for (int value = 2; value <= 4; ++value) {
        head = head->m_next; // releases the node that holds the source
        EXPECT_EQ(value, head->value());
        EXPECT_EQ(4 - value + 2, g_widgetsAlive); // the rest of the list and tail's node
    }
}

TEST_F(SafePointerTest, StaleHandleFailsWhenCopied)
{
    alignas(SafePointer<Widget>) unsigned char stale[sizeof(SafePointer<Widget>)];
    {
        SafePointer<Widget> live(new Widget);
        memcpy(stale, static_cast<void*>(&live), sizeof stale); // names the object without a share
    }
    const auto& staleHandle = *reinterpret_cast<SafePointer<Widget>*>(stale);
    auto [printed, text] = expectThrow([&] { SafePointer<Widget> copy(staleHandle); });
    EXPECT_EQ("not valid pointer in inc_reference ", text);
    EXPECT_EQ("", printed);

    // The record handed to another object does not make it valid either.
    SafePointer<Widget> other(new Widget);
    std::tie(printed, text) = expectThrow([&] { SafePointer<Widget> copy(staleHandle); });
    EXPECT_EQ("not valid pointer in inc_reference ", text);
}

TEST_F(SafePointerTest, FailedAssignmentLeavesTheHandleUntouched)
{
    alignas(SafePointer<Widget>) unsigned char stale[sizeof(SafePointer<Widget>)];
    {
        SafePointer<Widget> gone(new Widget);
        memcpy(stale, static_cast<void*>(&gone), sizeof stale);
    }
    const auto& staleHandle = *reinterpret_cast<SafePointer<Widget>*>(stale);
    SafePointer<Widget> target(new Widget(5));
    auto [printed, text] = expectThrow([&] { target = staleHandle; });
    EXPECT_EQ("not valid pointer in inc_reference ", text);
    EXPECT_EQ(5, target->value());
    EXPECT_EQ(1, g_widgetsAlive); // released once, by target's destructor
}

TEST_F(SafePointerTest, CastSharesTheObject)
{
    SafePointer<Widget> base(new Gadget);
    {
        SafePointer<Gadget> gadget(base);
        EXPECT_EQ(9, gadget->value());
    }
    EXPECT_EQ(1, g_widgetsAlive);
}

TEST_F(SafePointerTest, FailedCastNamesBothTypesAndGivesItsShareBack)
{
    {
        SafePointer<Widget> base(new Widget);
        auto [printed, text] = expectThrow([&] { SafePointer<Gadget> gadget(base); });
        EXPECT_EQ("can't dynmic_cast!,src type is(6Widget),dest type is(6Gadget)", text);
        EXPECT_EQ("", printed);
    }
    EXPECT_EQ(0, g_widgetsAlive); // the failed cast's share did not keep it alive
}

TEST_F(SafePointerTest, ConcurrentCopiesAndReleases)
{
    SafePointer<Widget> shared(new Widget(4));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&shared]() {
            for (int i = 0; i < 2000; ++i) {
                SafePointer<Widget> copy(shared);
                SafePointer<Widget> other(new Widget(i));
                copy = other;
                other = shared;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(4, shared->value());
    EXPECT_EQ(1, g_widgetsAlive);
}
