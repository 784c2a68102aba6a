#ifndef SAFE_POINTER_H
#define SAFE_POINTER_H

#include <cstdio>
#include <string>
#include <typeinfo>

#include "core/BaseSafePointer.h"
#include "core/KwRuntimeError.h"
#include "core/SafePointerPool.h"
#include "core/SafePointerRecord.h"

// The owning handle of a shared heap object: the object's address and a
// record of the SafePointerPool that counts the object's handles. The last
// handle deletes the object (through T's destructor) and gives the record back.
//
// A handle is a value; handles of one object may be copied and released from
// any thread (the record's lock serialises the count). A handle that no longer
// agrees with its record, or an empty one that is copied, assigned or
// dereferenced, is a broken invariant: KwRuntimeError is thrown, and the
// "SafePointer Report:" texts are printed with puts first.
template <class T>
class SafePointer : public BaseSafePointer
{
public:
    SafePointer() = default;

    /// Takes ownership of a fresh object from new. If no record can be had,
    /// the object is deleted before the pool's error is passed on.
    explicit SafePointer(T* object)
    {
        if (object == nullptr)
            report("Construct from NULL original pointer");
        try {
            m_pRecord = SafePointerPool::instance().add(object, typeName());
        } catch (...) {
            delete object;
            throw;
        }
        m_pPointer = object;
    }

    SafePointer(const SafePointer& source)
    {
        if (source.m_pPointer == nullptr)
            report("Construct from NULL <T>pointer");
        source.incReference();
        m_pPointer = source.m_pPointer;
        m_pRecord = source.m_pRecord;
    }

    /// A handle of another type onto the same object, by checked dynamic cast.
    template <class U>
    explicit SafePointer(const SafePointer<U>& source)
    {
        if (source.m_pPointer == nullptr)
            source.report("dynamic pointer cast NULL pointer");
        source.incReference();
        T* cast = dynamic_cast<T*>(source.m_pPointer);
        if (cast == nullptr) {
            // No handle of this failed cast will ever give its share back.
            giveBackShare(source.m_pRecord);
            throw KwRuntimeError(std::string("can't dynmic_cast!,src type is(") + SafePointer<U>::typeName() +
                                 "),dest type is(" + typeName() + ")");
        }
        m_pPointer = cast;
        m_pRecord = source.m_pRecord;
    }

    /// Takes a share of the source before giving up this handle's own, so a
    /// source that fails its checks leaves this handle untouched. The
    /// source's fields are read before the release: the source may live
    /// inside the object that the release deletes (`head = head->next`).
    SafePointer& operator=(const SafePointer& source)
    {
        if (this == &source)
            return *this;
        if (source.m_pPointer == nullptr)
            report("Assigned NULL <T>pointer");
        source.incReference();
        T* const pointer = source.m_pPointer;
        SafePointerRecord* const record = source.m_pRecord;
        try {
            decReference();
        } catch (...) {
            giveBackShare(record);
            throw;
        }
        m_pPointer = pointer;
        m_pRecord = record;
        return *this;
    }

    ~SafePointer() noexcept(false) override { decReference(); }

    T* operator->()
    {
        if (m_pPointer == nullptr)
            report("Use NULL pointer ->");
        return m_pPointer;
    }

    const T* operator->() const
    {
        if (m_pPointer == nullptr)
            report("Use NULL pointer ->");
        return m_pPointer;
    }

    /// T's mangled type name, as reports, the pool and the name registry use it.
    static const char* typeName() { return typeid(T).name(); }

private:
    template <class U>
    friend class SafePointer;

    // Holds a record's lock for one scope.
    class RecordLock
    {
    public:
        explicit RecordLock(SafePointerRecord* record) : m_pRecord(record), m_nResult(record->lock()) {}
        ~RecordLock() { m_pRecord->unlock(); }
        RecordLock(const RecordLock&) = delete;
        RecordLock& operator=(const RecordLock&) = delete;
        int32_t result() const { return m_nResult; }

    private:
        SafePointerRecord* m_pRecord;
        int32_t m_nResult;
    };

    [[noreturn]] void report(const char* text) const
    {
        const std::string message = std::string("SafePointer Report:") + typeName() + " " + text;
        puts(message.c_str());
        throw KwRuntimeError(message);
    }

    // Takes one more share of this handle's object for a new handle.
    void incReference() const
    {
        if (m_pRecord == nullptr)
            report("Already destructed 1");
        RecordLock lock(m_pRecord);
        if (lock.result() != 0)
            report("Already destructed 2");
        if (m_pRecord->getPointer() != static_cast<const void*>(m_pPointer))
            throw KwRuntimeError("not valid pointer in inc_reference ");
        if (m_pRecord->incCountIfLive() == 0)
            report("Already destructed 3");
    }

    // Returns a share taken by incReference that no handle will hold. The
    // handle it was taken through still holds its own, so the count stays
    // above 0.
    static void giveBackShare(SafePointerRecord* record)
    {
        RecordLock lock(record);
        record->decCount();
    }

    // Gives up this handle's share; the last share deletes the object.
    void decReference()
    {
        if (m_pPointer == nullptr)
            return;
        RecordLock lock(m_pRecord);
        if (m_pRecord->getPointer() != static_cast<const void*>(m_pPointer))
            throw KwRuntimeError("not valid pointer in dec_reference");
        if (m_pRecord->decCount() == 0) {
            delete m_pPointer;
            m_pPointer = nullptr;
            SafePointerPool::instance().remove(m_pRecord, typeName());
        }
    }

    T* m_pPointer = nullptr;
    SafePointerRecord* m_pRecord = nullptr;
};

#endif
