#ifndef NULL_KW_MUTEX_CHECKER_H
#define NULL_KW_MUTEX_CHECKER_H

#include "core/IKwMutexChecker.h"
#include "core/Singlton.h"

// The checker in force unless another is installed: it does nothing.
class NullKwMutexChecker : public IKwMutexChecker, public Singlton<NullKwMutexChecker>
{
public:
    static constexpr int32_t VALUE = 210;

    static NullKwMutexChecker* create();

    NullKwMutexChecker() : IKwMutexChecker(VALUE) {}

    void onLock(KwMutex*, const char*, int, uint32_t) override {}
    void onUnlock(KwMutex*, const char*, int, uint32_t) override {}
};

#endif
