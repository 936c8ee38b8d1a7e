// Test main of the planet tests: PLANET_SIMD=scalar, sse4.1, avx2, avx512 or neon makes every face of the
// run come from that lane path (the program itself reads no environment variable; this is the
// test's own switch). CTest runs the face-grid suites once per path this way and every other test
// once (tests/planet/CMakeLists.txt says which and why). A path this CPU cannot run ends the process
// with status 77, which CTest reports as skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "planet/lane_path.h"

// Exit status that CTest counts as a skipped test.
static const int skippedStatus = 77;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const char* name = std::getenv("PLANET_SIMD");
    if (name && *name) {
        LanePath path;
        if (!lanePathNamed(name, &path)) {
            std::fprintf(stderr,
                         "planet_tests: PLANET_SIMD=%s is not scalar, sse4.1, avx2, avx512 or neon\n",
                         name);
            return 2;
        }
        if (!selectLanePath(path)) {
            std::fprintf(stderr, "planet_tests: this CPU cannot run the %s path (%s); skipped\n",
                         name, lanePathLack(path));
            return skippedStatus;
        }
    }
    return RUN_ALL_TESTS();
}
