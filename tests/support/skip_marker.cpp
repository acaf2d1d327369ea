// A run of a test program counts as skipped only when it skipped tests and
// nothing failed.  Google Test prints "[  SKIPPED ]" also for the tests of a
// suite whose SetUpTestSuite failed (a server that did not start), and CTest
// would show such a failed run as skipped; so the run says it in a line of
// its own, which is what CTest looks for (tests/CMakeLists.txt).
#include <cstdio>

#include <gtest/gtest.h>

namespace {

class SkipMarker : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override
    {
        if (unit.Passed() && unit.skipped_test_count() > 0 && unit.successful_test_count() == 0) {
            std::printf("zav-test-run: skipped, nothing failed\n");
            std::fflush(stdout);
        }
    }
};

const bool g_registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipMarker);
    return true;
}();

}  // namespace
