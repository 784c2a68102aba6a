// Linked into every program test (kw_harness_programs): kw-sandbox gives each
// run a private mount namespace, which only root may make. Without root,
// every case of the test program is skipped, saying why: a skip in a
// listener's OnTestStart counts for the case starting, whose SetUp and body
// then do not run.
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{
class RootRequired : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "program tests need root: kw-sandbox runs each program in a private mount namespace";
    }
};

// After the result printer, which the unit test has from its start.
const bool registered = (::testing::UnitTest::GetInstance()->listeners().Append(new RootRequired), true);
} // namespace
