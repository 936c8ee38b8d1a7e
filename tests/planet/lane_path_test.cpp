#include "planet/lane_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "planet/lane_kernels.h"
#include "planet/face_grid.h"
#include "planet/value_noise.h"
#include "planet_faces.h"

namespace {

// The paths this machine runs, narrowest first.
std::vector<LanePath> runnablePaths() {
    std::vector<LanePath> paths;
    for (int p = 0; p < lanePathCount; ++p) {
        if (lanePathRuns(static_cast<LanePath>(p))) paths.push_back(static_cast<LanePath>(p));
    }
    return paths;
}

// Puts the selection back as it was when the test started.
class LanePathTest : public ::testing::Test {
protected:
    void TearDown() override { laneSelection = saved; }
    LaneSelection saved = laneSelection;
};

TEST(LanePathNames, EachNameFindsItsPath) {
    const struct { const char* name; LanePath path; int lanes; } table[] = {
        {"scalar", scalarLanePath, 1}, {"sse4.1", sse41LanePath, 4}, {"avx2", avx2LanePath, 8},
        {"neon", neonLanePath, 4}, {"avx512", avx512LanePath, 16}};
    for (const auto& row : table) {
        LanePath found = scalarLanePath;
        EXPECT_TRUE(lanePathNamed(row.name, &found)) << row.name;
        EXPECT_EQ(found, row.path) << row.name;
        EXPECT_STREQ(lanePathName(row.path), row.name);
        EXPECT_EQ(lanePathWidth(row.path), row.lanes) << row.name;
    }
    for (const char* bad : {"", "sse", "AVX2", "avx2 ", "avx-512", "AVX512", "avx512f"}) {
        LanePath found = avx2LanePath;
        EXPECT_FALSE(lanePathNamed(bad, &found)) << "'" << bad << "'";
        EXPECT_EQ(found, avx2LanePath) << "'" << bad << "'";
    }
}

// The AVX-512 path runs only where the CPU has every instruction set it uses and the system
// saves every register state those need; each row clears one bit of a full report.
TEST(LanePathAvx512, RunsOnlyWithEveryFeatureAndSavedState) {
    const Avx512Report full = {(1u << 27) | (1u << 28) | (1u << 19),
                               (1u << 16) | (1u << 17) | (1u << 30) | (1u << 31) | (1u << 5),
                               0xE7};
    EXPECT_EQ(avx512Lack(full), nullptr);
    const std::string noXcr0Zmm = "the system does not save the opmask and ZMM registers (XCR0)";
    const std::string noXcr0Avx = "the system does not save the SSE and AVX registers (XCR0)";
    const struct { uint32_t ecxOff, ebxOff; uint64_t xcr0Off; std::string lack; } table[] = {
        {1u << 27, 0, 0, "no OSXSAVE (the system does not report its saved register states)"},
        {0, 1u << 16, 0, "no AVX-512 F"},
        {0, 1u << 30, 0, "no AVX-512 BW"},
        {0, 1u << 17, 0, "no AVX-512 DQ"},
        {0, 1u << 31, 0, "no AVX-512 VL"},
        {0, 0, 1u << 1, noXcr0Avx},
        {0, 0, 1u << 2, noXcr0Avx},
        {0, 0, 1u << 5, noXcr0Zmm},  // opmask
        {0, 0, 1u << 6, noXcr0Zmm},  // ZMM_Hi256
        {0, 0, 1u << 7, noXcr0Zmm},  // Hi16_ZMM
    };
    for (const auto& row : table) {
        const Avx512Report report = {full.leaf1Ecx & ~row.ecxOff, full.leaf7Ebx & ~row.ebxOff,
                                     full.xcr0 & ~row.xcr0Off};
        const char* lack = avx512Lack(report);
        ASSERT_NE(lack, nullptr) << row.lack;
        EXPECT_EQ(lack, row.lack);
    }
    // A path that runs has nothing lacking; one that does not names what it lacks.
    for (int p = 0; p < lanePathCount; ++p) {
        const LanePath path = static_cast<LanePath>(p);
        EXPECT_EQ(lanePathLack(path) == nullptr, lanePathRuns(path)) << lanePathName(path);
    }
}

TEST_F(LanePathTest, SelectionTakesOnlyPathsThatRun) {
    EXPECT_TRUE(lanePathRuns(scalarLanePath));
    EXPECT_TRUE(lanePathRuns(widestLanePath()));
    for (int p = 0; p < lanePathCount; ++p) {
        const LanePath path = static_cast<LanePath>(p);
        const LaneSelection before = laneSelection;
        const bool selected = selectLanePath(path);
        EXPECT_EQ(selected, lanePathRuns(path)) << lanePathName(path);
        if (selected) {
            EXPECT_EQ(activeLanePath(), path);
        } else {
            EXPECT_EQ(laneSelection.path, before.path) << lanePathName(path);
        }
    }
    // Nothing chosen yet: the first face takes the widest path.
    laneSelection.chosen = false;
    EXPECT_EQ(activeLanePath(), widestLanePath());
}

// Points that try the floor and the hash: signed zeros, integral and nearly integral values,
// tiny and subnormal negatives, cells on either side of -2^15 and 2^15 (where the short
// fold for cells near the origin gives way to the general one) and of -2^16 and 2^16,
// values at the edge of float resolution and close to 2^31, and a deterministic scatter
// over the planet's range.
std::vector<Vec3> noisePoints() {
    const float edges[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 150.0f, -150.0f,
                           std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f),
                           std::nextafter(-3.0f, -4.0f), 1e-30f, -1e-30f, -1e-40f,
                           32766.5f, 32767.5f, 32768.5f, -32767.5f, -32768.5f, -32769.5f,
                           65535.5f, 65536.5f, -65536.5f, -65537.5f,
                           8388607.5f, -8388607.5f, 16777216.0f, -16777218.0f,
                           1073741824.0f, -1073741824.0f, 2147483520.0f, -2147483520.0f};
    std::vector<Vec3> points;
    for (float a : edges) {
        points.push_back(Vec3{a, 0.25f, -7.125f});
        points.push_back(Vec3{-0.5f, a, 3.0f});
        points.push_back(Vec3{1.25f, -2.75f, a});
        points.push_back(Vec3{a, -a, a});
    }
    uint32_t state = 2024u;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) * 0x1p-24f;  // [0, 1)
    };
    for (int i = 0; i < 5000; ++i) {
        const float span = i % 2 ? 300.0f : 3.0f;
        const float x = span * (next() - 0.5f), y = span * (next() - 0.5f);
        points.push_back(Vec3{x, y, span * (next() - 0.5f)});
    }
    return points;
}

TEST(LaneNoise, EveryPathGivesTheBitsOfValueNoise3) {
    const std::vector<Vec3> points = noisePoints();
    std::vector<uint32_t> expected;
    for (const Vec3& p : points) {
        noiseCache.valid = false;
        expected.push_back(floatBits(valueNoise3(p, smoothLerp)));
    }
    for (LanePath path : runnablePaths()) {
        // An odd count, so that the last vector is padded.
        std::vector<float> values(points.size());
        valueNoiseOnPath(path, points.data(), values.data(), static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(floatBits(values[i]), expected[i])
                << lanePathName(path) << " at (" << points[i].x << ", " << points[i].y << ", "
                << points[i].z << ")";
        }
    }
}

// FaceGrid is large: one on the heap per copy.
using GridCopy = std::unique_ptr<FaceGrid>;

TEST_F(LanePathTest, EveryPathBuildsTheScalarFacesBitForBit) {
    int faces[6][3];
    listCubeFaces(faces);
    ASSERT_TRUE(selectLanePath(scalarLanePath));
    std::vector<GridCopy> scalar;
    for (const auto& face : faces) {
        buildFaceGrid(face[0], face[1], face[2]);
        scalar.emplace_back(new FaceGrid(faceGrid));
    }
    for (LanePath path : runnablePaths()) {
        ASSERT_TRUE(selectLanePath(path));
        for (int f = 0; f < 6; ++f) {
            // A grid left dirty by another face must be overwritten everywhere.
            std::memset(&faceGrid, 0xFF, sizeof faceGrid);
            buildFaceGrid(faces[f][0], faces[f][1], faces[f][2]);
            EXPECT_EQ(std::memcmp(&faceGrid, scalar[f].get(), sizeof(FaceGrid)), 0)
                << lanePathName(path) << ", face slot " << f;
        }
    }
}

}  // namespace
