#include "NullKwMutexChecker.h"

NullKwMutexChecker* NullKwMutexChecker::create()
{
    return new NullKwMutexChecker;
}
