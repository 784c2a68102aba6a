// Linked into every program test (kw_harness_programs): kw-sandbox gives each
// run a private mount namespace, which only root may make. A process that
// may not mount skips every case of the test program, saying why (or, told
// that it has every privilege, fails it; Privileges.h): a skip or failure in
// a listener's OnTestStart counts for the case starting, whose SetUp and body
// then do not run.
#include <gtest/gtest.h>

#include "Privileges.h"

namespace
{
class RootRequired : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        SKIP_UNLESS_PRIVILEGE(mountsAllowed(),
                              "program tests need root: kw-sandbox runs each program in a private mount namespace");
    }
};

// After the result printer, which the unit test has from its start.
const bool registered = (::testing::UnitTest::GetInstance()->listeners().Append(new RootRequired), true);
} // namespace
