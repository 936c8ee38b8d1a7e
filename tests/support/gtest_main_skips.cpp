// A GoogleTest main for test programs whose every case may have to skip (no
// Xorg here, not root): when cases ran and all of them skipped, the program
// exits with 77, which the test's SKIP_RETURN_CODE makes CTest report as
// skipped instead of passed. A failure still fails; a mix of run and skipped
// cases passes.

#include <gtest/gtest.h>

// Exit status that CTest counts as a skipped test.
static const int skippedStatus = 77;

// Runs every case and tells CTest whether any of them really ran.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    if (status == 0 && tests.test_to_run_count() > 0 && tests.skipped_test_count() == tests.test_to_run_count()) {
        return skippedStatus;
    }
    return status;
}
