/*
 * Creates a heap instance of the checker that ignores every lock and unlock.
 */
#include "core/NullKwMutexChecker.h"

NullKwMutexChecker* NullKwMutexChecker::create()
{
    return new NullKwMutexChecker;
}
