#ifndef SINGLTON_H
#define SINGLTON_H

#include <atomic>

#include "core/ISinglton.h"
#include "core/MutexRecord.h"
#include "core/MutexRecordGuard.h"
#include "core/SingltonRegistry.h"

// Base of a process singleton T (T derives from Singlton<T> and provides a
// static `create()` returning a new, fully constructed T).
//
// getInstance creates the object on first use under a per-class creation lock,
// testing again under it, and registers it with the SingltonRegistry, which
// deletes it at exit. Any thread may call getInstance.
//
// Once the registry has deleted the object at exit, getInstance never hands it
// out again: it makes a new one, which the closed registry no longer takes and
// which lives until the process ends.
template <class T>
class Singlton : public ISinglton
{
public:
    static T* getInstance();

protected:
    Singlton() = default;
    ~Singlton() override;

private:
    // Constant-initialised: valid before any dynamic initialiser has run.
    static inline std::atomic<T*> s_pInstance{nullptr};
    // Zero-filled (not set up) until its constructor runs during static
    // initialisation; while it is not set up, creation goes ahead unlocked,
    // which is safe because static initialisation runs on one thread.
    static inline MutexRecord s_createLock;
};

template <class T>
T* Singlton<T>::getInstance()
{
    T* instance = s_pInstance.load(std::memory_order_acquire);
    if (instance != nullptr)
        return instance;

    // Released on every way out, a failing creation included.
    MutexRecordGuard guard(s_createLock);
    instance = s_pInstance.load(std::memory_order_relaxed);
    if (instance == nullptr) {
        instance = T::create();
        s_pInstance.store(instance, std::memory_order_release);
        registerSinglton(static_cast<Singlton<T>*>(instance));
    }
    return instance;
}

template <class T>
Singlton<T>::~Singlton()
{
    // Forget the instance being deleted, so that no later call returns freed memory.
    T* instance = s_pInstance.load(std::memory_order_acquire);
    if (instance != nullptr && static_cast<Singlton<T>*>(instance) == this)
        s_pInstance.store(nullptr, std::memory_order_release);
}

#endif
