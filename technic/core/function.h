#ifndef KW_FUNCTION_H
#define KW_FUNCTION_H

#include "core/SafePointer.h"

// Callables for the framework thread's setup, cycle and teardown hooks: a
// function<R> wraps a plain function or a member function bound to an object.
// The wrapped callable lives on the heap, shared by every copy through a
// SafePointer<function_obj_base<R> >, so copying never copies the callable.
// Calling checks nothing and passes on whatever the callable throws.

template <class R>
class function_obj_base
{
public:
    virtual ~function_obj_base() = default;
    virtual R operator()() = 0;
};

template <class R, class F>
class function_obj : public function_obj_base<R>
{
public:
    explicit function_obj(F callable) : m_callable(callable) {}
    R operator()() override { return m_callable(); }

private:
    F m_callable;
};

// A member function of C, taking nothing and returning R, bound to an object
// that the binder does not own. A virtual method is dispatched at call time.
template <class R, class C>
class bind_funcobj0
{
public:
    typedef R (C::*Method)();

    bind_funcobj0(Method method, C* object) : m_pMethod(method), m_pObject(object) {}
    R operator()() const { return (m_pObject->*m_pMethod)(); }

private:
    Method m_pMethod;
    C* m_pObject;
};

template <class R>
class function
{
public:
    function(R (*plain)()) : m_callable(new function_obj<R, R (*)()>(plain)) {}

    template <class C>
    function(const bind_funcobj0<R, C>& binder) : m_callable(new function_obj<R, bind_funcobj0<R, C> >(binder))
    {
    }

    virtual ~function() noexcept(false) {}

    R operator()() { return (*m_callable.operator->())(); }

private:
    SafePointer<function_obj_base<R> > m_callable;
};

#endif
