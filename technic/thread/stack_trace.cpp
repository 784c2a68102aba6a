#include "thread/stack_trace.h"

#include <ucontext.h>

namespace
{
// Whether the frame's two saved words can be read: inside the stack, with the
// frame pointer itself aligned and below the user limit.
bool isReadableFrame(unsigned long framePointer, const FrameLayout& layout, const StackBounds& bounds)
{
    if (framePointer == 0 || framePointer % layout.m_nWordSize != 0 || framePointer >= layout.m_nUserLimit)
        return false;
    if (framePointer < bounds.m_nLow || framePointer >= bounds.m_nHigh)
        return false;
    const long lowest = layout.m_nReturnOffset < layout.m_nCallerOffset ? layout.m_nReturnOffset
                                                                         : layout.m_nCallerOffset;
    const long highest = layout.m_nReturnOffset > layout.m_nCallerOffset ? layout.m_nReturnOffset
                                                                          : layout.m_nCallerOffset;
    // Distances from the frame pointer, compared without wrapping around.
    if (lowest < 0 && framePointer - bounds.m_nLow < static_cast<unsigned long>(-lowest))
        return false;
    return highest < 0 || static_cast<unsigned long>(highest) + layout.m_nWordSize <= bounds.m_nHigh - framePointer;
}

unsigned long wordAt(unsigned long framePointer, long offset, const WordReader& reader)
{
    return reader.readWord(framePointer + static_cast<unsigned long>(offset));
}
} // namespace

// The stack holds other frames' guarded areas under the address sanitizer;
// the walk reads only saved frame words, which are not its to check.
__attribute__((no_sanitize_address)) unsigned long MemoryWordReader::readWord(unsigned long address) const
{
    return *reinterpret_cast<const volatile unsigned long*>(address);
}

size_t walkFrames(unsigned long framePointer, const FrameLayout& layout, const StackBounds& bounds,
                  const WordReader& reader, unsigned long (&words)[TRACE_WORDS])
{
    size_t filled = 0;
    while (filled < TRACE_WORDS && isReadableFrame(framePointer, layout, bounds)) {
        words[filled++] = wordAt(framePointer, layout.m_nReturnOffset, reader) - layout.m_nReturnAdjust;
        framePointer = wordAt(framePointer, layout.m_nCallerOffset, reader);
    }
    return filled;
}

FaultContext readFaultContext(const void* signalContext)
{
    FaultContext fault;
    if (signalContext == nullptr)
        return fault;
    const ucontext_t* context = static_cast<const ucontext_t*>(signalContext);
#if defined(__arm__)
    fault.m_nPc = context->uc_mcontext.arm_pc;
    fault.m_nFaultAddress = context->uc_mcontext.fault_address;
    fault.m_nFramePointer = context->uc_mcontext.arm_fp;
#elif defined(__x86_64__)
    fault.m_nPc = static_cast<unsigned long>(context->uc_mcontext.gregs[REG_RIP]);
    fault.m_nFaultAddress = static_cast<unsigned long>(context->uc_mcontext.gregs[REG_CR2]);
    fault.m_nFramePointer = static_cast<unsigned long>(context->uc_mcontext.gregs[REG_RBP]);
#else
    (void)context;
#endif
    return fault;
}

const FrameLayout& nativeFrameLayout()
{
#if defined(__arm__)
    return ARM_FRAME_LAYOUT;
#else
    return X86_64_FRAME_LAYOUT;
#endif
}
