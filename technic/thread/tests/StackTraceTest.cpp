/*
 * Tests walkFrames, which follows a chain of saved frame pointers and writes up to TRACE_WORDS
 * return addresses, against FakeMemory, a WordReader backed by a map of made-up words. armFrame
 * and hostFrame each lay out one frame in the ARM or x86-64 shape. FakeMemory records every
 * address read outside its bounds, so each test can require that the walk stayed in the stack. The
 * helper walk also checks that words past the returned count stay zero, and the last test covers
 * readFaultContext with no context and the choice of native layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "thread/stack_trace.h"

namespace
{
// Made-up memory of saved words; the walk may ask only for words inside the
// stack bounds, which the reader checks.
class FakeMemory : public WordReader
{
public:
    explicit FakeMemory(const StackBounds& bounds) : m_bounds(bounds) {}

    unsigned long readWord(unsigned long address) const override
    {
        if (address < m_bounds.m_nLow || address >= m_bounds.m_nHigh)
            m_outside.insert(address);
        const auto found = m_words.find(address);
        // Unset words read as a fixed non-zero filler, so a walk cannot end cleanly on a word the
        // test never set.
        return found != m_words.end() ? found->second : 0xdeadbeef;
    }

    // An ARM frame at fp: the return address at fp-4, the caller's fp at fp-12.
    void armFrame(unsigned long fp, unsigned long returnAddress, unsigned long callerFp)
    {
        m_words[fp - 4] = returnAddress;
        m_words[fp - 12] = callerFp;
    }
    void hostFrame(unsigned long fp, unsigned long returnAddress, unsigned long callerFp)
    {
        m_words[fp + 8] = returnAddress;
        m_words[fp] = callerFp;
    }
    const std::set<unsigned long>& outside() const { return m_outside; }

private:
    StackBounds m_bounds;
    std::map<unsigned long, unsigned long> m_words;
    // mutable because readWord, which records into it, is const.
    mutable std::set<unsigned long> m_outside;
};

// Low bound inclusive, high bound exclusive, as readWord's check takes them.
const StackBounds ARM_STACK = {0xbe800000ul, 0xbe820000ul};

std::vector<unsigned long> walk(unsigned long fp, const FrameLayout& layout, const StackBounds& bounds,
                                const FakeMemory& memory)
{
    unsigned long words[TRACE_WORDS] = {};
    const size_t filled = walkFrames(fp, layout, bounds, memory, words);
    std::vector<unsigned long> all(words, words + TRACE_WORDS);
    // Every word after the filled count must still be zero.
    EXPECT_TRUE(std::all_of(all.begin() + static_cast<long>(filled), all.end(), [](unsigned long w) { return w == 0; }));
    all.resize(filled);
    return all;
}
} // namespace

TEST(StackTrace, ArmChainGivesEachReturnAddressLessFour)
{
    FakeMemory memory(ARM_STACK);
    memory.armFrame(0xbe810100, 0x00008404, 0xbe810200);
    memory.armFrame(0xbe810200, 0x00009008, 0xbe810300);
    memory.armFrame(0xbe810300, 0x0000a00c, 0);
    // Each return address less 4, so 0x8404 gives 0x8400; the zero caller fp of the third frame
    // ends the chain after three words.
    EXPECT_EQ((std::vector<unsigned long>{0x8400, 0x9004, 0xa008}),
              walk(0xbe810100, ARM_FRAME_LAYOUT, ARM_STACK, memory));
    EXPECT_TRUE(memory.outside().empty());
}

TEST(StackTrace, LongChainStopsAtTenWords)
{
    FakeMemory memory(ARM_STACK);
    // Fifteen frames 0x40 apart with return addresses 0x10004 + 4i; only ten are taken: i=0 gives
    // 0x10000 and i=9 gives 0x10028 - 4 = 0x10024.
    for (unsigned long i = 0; i < 15; ++i)
        memory.armFrame(0xbe810000 + i * 0x40, 0x10004 + i * 4, 0xbe810000 + (i + 1) * 0x40);
    const std::vector<unsigned long> words = walk(0xbe810000, ARM_FRAME_LAYOUT, ARM_STACK, memory);
    ASSERT_EQ(TRACE_WORDS, words.size());
    EXPECT_EQ(0x10000ul, words.front());
    EXPECT_EQ(0x10024ul, words.back());
}

// Each broken link ends the walk after the frames before it, and no word
// outside the stack is ever read.
TEST(StackTrace, BrokenLinksEndTheWalkInsideTheStack)
{
    const struct
    {
        const char* what;
        unsigned long callerFp;
    } cases[] = {
        {"end of chain", 0},
        {"misaligned", 0xbe810202},
        {"below the stack", 0xbe7ffff0},
        {"saved words below the stack", 0xbe800008},
        {"at the top of the stack", 0xbe820000},
        {"far above", 0xfffffff0},
        {"kernel space", 0xc0000100},
    };
    for (const auto& c : cases) {
        FakeMemory memory(ARM_STACK);
        memory.armFrame(0xbe810100, 0x8404, c.callerFp);
        // Only the first frame's 0x8400 comes back: each bad caller fp stops the walk before any
        // of its words are read, e.g. 0xbe800008 would need fp-12, below the stack.
        EXPECT_EQ(std::vector<unsigned long>{0x8400}, walk(0xbe810100, ARM_FRAME_LAYOUT, ARM_STACK, memory))
            << c.what;
        EXPECT_TRUE(memory.outside().empty()) << c.what;
    }
}

TEST(StackTrace, UnusableStartGivesNoWords)
{
    // A zero start, a misaligned start or empty bounds each give no words and no reads outside.
    const StackBounds noStack = {};
    const struct
    {
        unsigned long fp;
        StackBounds bounds;
    } cases[] = {
        {0, ARM_STACK},
        {0xbe810101, ARM_STACK},
        {0xbe810100, noStack},
    };
    for (const auto& c : cases) {
        FakeMemory memory(c.bounds);
        memory.armFrame(0xbe810100, 0x8404, 0);
        EXPECT_TRUE(walk(c.fp, ARM_FRAME_LAYOUT, c.bounds, memory).empty()) << std::hex << c.fp;
        EXPECT_TRUE(memory.outside().empty());
    }
}

TEST(StackTrace, HostFramesLinkUpward)
{
    const StackBounds stack = {0x7ffd0000ul, 0x7ffe0000ul};
    FakeMemory memory(stack);
    memory.hostFrame(0x7ffd1000, 0x401234, 0x7ffd1100);
    memory.hostFrame(0x7ffd1100, 0x405678, 0x7ffdfffc);
    // On x86-64 the saved return address is taken as is; the second caller fp's return-address
    // slot, 0x7ffdfffc + 8, lies past the top 0x7ffe0000, so the walk ends after two words.
    EXPECT_EQ((std::vector<unsigned long>{0x401234, 0x405678}), walk(0x7ffd1000, X86_64_FRAME_LAYOUT, stack, memory));
    EXPECT_TRUE(memory.outside().empty());
}

TEST(StackTrace, NoContextGivesZeros)
{
    // With no context every field comes back 0.
    const FaultContext fault = readFaultContext(nullptr);
    EXPECT_EQ(0ul, fault.m_nPc);
    EXPECT_EQ(0ul, fault.m_nFaultAddress);
    EXPECT_EQ(0ul, fault.m_nFramePointer);
#if defined(__arm__)
    EXPECT_EQ(ARM_FRAME_LAYOUT.m_nCallerOffset, nativeFrameLayout().m_nCallerOffset);
#else
    EXPECT_EQ(X86_64_FRAME_LAYOUT.m_nCallerOffset, nativeFrameLayout().m_nCallerOffset);
#endif
}
