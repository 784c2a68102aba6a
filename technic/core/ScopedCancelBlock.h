#ifndef SCOPED_CANCEL_BLOCK_H
#define SCOPED_CANCEL_BLOCK_H

#include <pthread.h>

// Holds off the cancellation of the calling thread for one scope and puts the
// previous state back at its end. Framework code that must not be cut short
// by a cancellation (a thread's own bookkeeping, closing a descriptor in a
// destructor, where a cancellation would end the program) runs inside one. A
// cancellation sent meanwhile stays pending until the next cancellation point
// after the scope.
class ScopedCancelBlock
{
public:
    ScopedCancelBlock() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_nPreviousState); }
    ~ScopedCancelBlock() { pthread_setcancelstate(m_nPreviousState, nullptr); }
    ScopedCancelBlock(const ScopedCancelBlock&) = delete;
    ScopedCancelBlock& operator=(const ScopedCancelBlock&) = delete;

private:
    int m_nPreviousState = PTHREAD_CANCEL_ENABLE;
};

#endif
