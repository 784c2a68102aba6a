#ifndef BASE_SAFE_POINTER_H
#define BASE_SAFE_POINTER_H

// Non-template base of every SafePointer<T>. A handle's release may throw on
// a broken invariant, so the destructor is declared as allowed to throw.
class BaseSafePointer
{
public:
    virtual ~BaseSafePointer() noexcept(false) {}
};

#endif
