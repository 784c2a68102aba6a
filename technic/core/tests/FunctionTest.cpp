/*
 * Checks that function<int> shares one heap callable among its copies, sends a bound virtual
 * method to the object's override, runs a bound method on the object it was given, and lets what
 * the callable throws pass out of the call.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/function.h"

namespace
{
int seven()
{
    return 7;
}

class Updater
{
public:
    virtual ~Updater() = default;
    virtual int doCycleWorks() { return 1; }
    int plainMethod() { return m_nCalls++; }

private:
    int m_nCalls = 40;
};

class DerivedUpdater : public Updater
{
public:
    int doCycleWorks() override { return 2; }
};
} // namespace

TEST(Function, CopySharesThePlainCallable)
{
    auto first = std::make_unique<function<int> >(&seven);
    // The copy keeps the shared callable alive after the original is destroyed.
    function<int> copy(*first);
    first.reset();
    EXPECT_EQ(7, copy());
}

TEST(Function, BoundVirtualMethodCallsTheObjectsOverride)
{
    DerivedUpdater updater;
    function<int> cycle(bind_funcobj0<int, Updater>(&Updater::doCycleWorks, &updater));
    EXPECT_EQ(2, cycle());
}

TEST(Function, BoundMethodRunsOnTheBoundObject)
{
    Updater updater;
    function<int> call(bind_funcobj0<int, Updater>(&Updater::plainMethod, &updater));
    function<int> copy(call);
    // Both calls reach the same Updater, so its counter, starting at 40, gives 40, then 41, then
    // 42 from the direct call.
    EXPECT_EQ(40, call());
    EXPECT_EQ(41, copy());
    EXPECT_EQ(42, updater.plainMethod());
}

TEST(Function, EveryCallableCountsUnderTheBaseTypeName)
{
    EXPECT_STREQ("17function_obj_baseIiE", SafePointer<function_obj_base<int> >::typeName());
}

TEST(Function, WhatTheCallableThrowsPassesThrough)
{
    function<int> thrower([]() -> int { throw std::runtime_error("hook failed"); });
    EXPECT_THROW(thrower(), std::runtime_error);
}
