#ifndef STACK_TRACE_H
#define STACK_TRACE_H

#include <cstddef>

// The short stack trace of the fatal-signal handler: the interrupted context
// read per architecture, and a walk along the saved frame pointers that reads
// memory only through a WordReader and only inside the thread's stack, so a
// broken frame chain ends the walk instead of faulting in the handler.
// Everything here is async-signal-safe and keeps no state.

/// Words of a trace.
constexpr size_t TRACE_WORDS = 10;

// The registers of an interrupted context that the trace reports or starts from.
struct FaultContext
{
    unsigned long m_nPc = 0;
    unsigned long m_nFaultAddress = 0;
    unsigned long m_nFramePointer = 0;
};

// A thread's stack: the addresses from m_nLow up to, not including, m_nHigh.
struct StackBounds
{
    unsigned long m_nLow = 0;
    unsigned long m_nHigh = 0;
};

// Where a frame keeps its links, as offsets from the frame pointer.
struct FrameLayout
{
    long m_nReturnOffset;       // the saved return address
    long m_nCallerOffset;       // the caller's frame pointer
    unsigned long m_nWordSize;  // bytes of one saved word; frame pointers are aligned to it
    unsigned long m_nReturnAdjust;  // subtracted from a return address to point into the call
    unsigned long m_nUserLimit;     // frame pointers lie below this address
};

// The camera's frames (ARM procedure call standard with frame pointers): the
// saved link register at fp-4, the caller's fp at fp-12. A return address
// less 4 is the call instruction; user space ends at 0xC0000000.
constexpr FrameLayout ARM_FRAME_LAYOUT = {-4, -12, 4, 4, 0xC0000000ul};
// The build host's frames (x86-64 with frame pointers): the caller's frame
// pointer at fp, the return address at fp+8.
constexpr FrameLayout X86_64_FRAME_LAYOUT = {8, 0, 8, 0, ~0ul};

// Reads one saved word of the layout's size.
class WordReader
{
public:
    virtual ~WordReader() = default;
    virtual unsigned long readWord(unsigned long address) const = 0;
};

// Reads this process's memory; the walk asks only for words inside the stack.
class MemoryWordReader : public WordReader
{
public:
    unsigned long readWord(unsigned long address) const override;
};

/// Walks the frame chain from framePointer: each frame gives its return
/// address (less the layout's adjustment) and leads to its caller's frame.
/// The walk stops at a frame pointer that is 0, not aligned, not below the
/// user limit, or whose saved words do not lie inside the bounds, and after
/// TRACE_WORDS words. @returns the number of words filled; the rest of words
/// is left as it was.
size_t walkFrames(unsigned long framePointer, const FrameLayout& layout, const StackBounds& bounds,
                  const WordReader& reader, unsigned long (&words)[TRACE_WORDS]);

/// The program counter, fault address and frame pointer of a signal handler's
/// context (its third argument); all 0 for a null context or an unknown architecture.
FaultContext readFaultContext(const void* signalContext);
/// The frame layout of the architecture this is built for.
const FrameLayout& nativeFrameLayout();

#endif
