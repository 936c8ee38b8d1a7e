/*
 * Pins the value noise down to the bit: the folded multiply, the map from hash to corner value,
 * the eight corner hashes of a cell, the smooth blend, and valueNoise3, which builds on them.
 * valueNoise3 keeps the corners of a cell in the global noiseCache, so tests that need a cold
 * start clear its valid flag first, while others leave it warm on purpose. Where the order of
 * blending matters, a recording interpolator takes the place of smoothLerp. Many results are
 * compared as bit patterns, so a change in rounding alone makes a test fail.
 */
#include "planet/value_noise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Comparing bits tells +0 from -0, which == on floats does not.
uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Noise at a point computed without the help of the cache.
float freshNoise(const Vec3& point) {
    // With the flag cleared, the corners must be computed anew, whatever cell an earlier call left
    // behind.
    noiseCache.valid = false;
    return valueNoise3(point, smoothLerp);
}

TEST(FoldMultiply, ReferenceValues) {
    struct Case { uint32_t a, b, expected; };
    // The result is close to the high word plus the low word of the 64-bit product: 0x10000 *
    // 0x10000 has high word 1 and low word 0, giving 1. The first case is 0x0B00EA4E + 0x242D2080
    // = 0x2F2E0ACE when done exactly, yet 0x2F2E0ACD is expected. An exact 64-bit multiply would
    // therefore change the hashes and with them the noise.
    const Case cases[] = {
        {0x12345678u, 0x9ABCDEF0u, 0x2F2E0ACDu},
        {1u, 1u, 1u},
        {0x10000u, 0x10000u, 1u},
        // The high-word estimate falls short of the exact 0xFFFFFFFF.
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFAu},
        {0xB635C513u, 0u, 0u},
        {0xB635C513u, 1u, 0xB635C513u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(foldMultiply(c.a, c.b), c.expected) << std::hex << c.a << " * " << c.b;
        EXPECT_EQ(foldMultiply(c.b, c.a), c.expected) << "not symmetric for " << std::hex << c.a;
    }
}

TEST(CornerValue, MapsHashesOntoTheClosedInterval) {
    struct Case { uint32_t hash; uint32_t bits; };
    // The values fit float(hash) / 2^31 - 1. Floats just below 2^32 are 256 apart, so 0xFFFFFF7F
    // rounds down to 0xFFFFFF00 and gives 1 - 2^-23, while 0xFFFFFF80 is a tie that rounds up to
    // 2^32 and gives exactly 1. That is why the interval is closed at the top.
    const Case cases[] = {
        {0x00000000u, 0xBF800000u},  // -1
        {0x80000000u, 0x00000000u},  // +0
        {0xFFFFFF7Fu, 0x3F7FFFFEu},  // 0.99999988
        {0xFFFFFF80u, 0x3F800000u},  // 1
        {0xFFFFFFFFu, 0x3F800000u},  // 1
    };
    for (const Case& c : cases) EXPECT_EQ(bitsOf(cornerValue(c.hash)), c.bits) << std::hex << c.hash;
}

TEST(CornerHashes, ReferenceCellAtTheOrigin) {
    struct Corner { uint32_t hash; uint32_t valueBits; };
    // Bit 0 of the corner number steps along x, bit 1 along y and bit 2 along z, so corner 5 is
    // (1, 0, 1).
    const Corner expected[8] = {
        {0x53B29103u, 0xBEB135BCu}, {0x343F57D7u, 0xBF178150u}, {0x1F1140C3u, 0xBF41DD7Eu},
        {0x5ECB09F5u, 0xBE84D3D8u}, {0x3F71E1EDu, 0xBF011C3Cu}, {0xD4AAF208u, 0x3F2955E4u},
        {0x52116F96u, 0xBEB7BA42u}, {0x848585D3u, 0x3D10B0C0u},
    };
    const int32_t cell[3] = {0, 0, 0};
    uint32_t hashes[8];
    computeCornerHashes(cell, hashes);
    for (int m = 0; m < 8; ++m) {
        EXPECT_EQ(hashes[m], expected[m].hash) << "corner " << m;
        EXPECT_EQ(bitsOf(cornerValue(hashes[m])), expected[m].valueBits) << "corner " << m;
    }
}

TEST(CornerHashes, NeighbouringCellsShareTheirCornersAcrossTheWrap) {
    // Corner m of a cell is corner 0 of the cell one step up on each set bit, also where the
    // 32-bit coordinate wraps from INT32_MAX to INT32_MIN.
    const int32_t cells[][3] = {
        {0, 0, 0}, {-1, -1, -1}, {INT32_MAX, 5, -7}, {-3, INT32_MAX, INT32_MAX}, {12, -40, 99}};
    for (const auto& cell : cells) {
        uint32_t hashes[8];
        computeCornerHashes(cell, hashes);
        for (int m = 0; m < 8; ++m) {
            // The step is added as unsigned because INT32_MAX + 1 would overflow a signed int.
            // Corner 1 of cell (INT32_MAX, 5, -7) thus becomes corner 0 of cell (INT32_MIN, 5,
            // -7).
            const int32_t neighbour[3] = {
                static_cast<int32_t>(static_cast<uint32_t>(cell[0]) + (m & 1u)),
                static_cast<int32_t>(static_cast<uint32_t>(cell[1]) + ((m >> 1) & 1u)),
                static_cast<int32_t>(static_cast<uint32_t>(cell[2]) + ((m >> 2) & 1u))};
            uint32_t other[8];
            computeCornerHashes(neighbour, other);
            EXPECT_EQ(hashes[m], other[0]) << "cell " << cell[0] << "," << cell[1] << ","
                                           << cell[2] << " corner " << m;
        }
    }
}

TEST(CornerHashes, EveryCellHashesAsTheFoldsOfItsCoordinates) {
    // Near the origin the per-axis terms come from a table, elsewhere they are folded on
    // the spot: cells on both sides of the table's edges (and across the wrap) must give
    // the hash spelled out from foldMultiply.
    const int32_t edges[] = {0, -1, 150, -151, 158, 159, 160, 161, -159, -160, -161, -162,
                             1000, -1000, INT32_MAX, INT32_MIN};
    for (const int32_t a : edges) {
        for (const int32_t b : {int32_t{0}, int32_t{-160}, int32_t{159}, int32_t{160}, a}) {
            // The three rotations put both a and b on each axis in turn, since every axis has its
            // own multipliers.
            const int32_t cells[3][3] = {{a, b, 7}, {b, 7, a}, {7, a, b}};
            for (const auto& cell : cells) {
                uint32_t hashes[8];
                computeCornerHashes(cell, hashes);
                for (int m = 0; m < 8; ++m) {
                    // Each axis enters twice, once by XOR into mixed and once by sum into added.
                    // The sums wrap modulo 2^32, which is part of the hash.
                    uint32_t mixed = noiseHashBias, added = 0;
                    for (int k = 0; k < 3; ++k) {
                        const uint32_t c = static_cast<uint32_t>(cell[k]) + ((m >> k) & 1u);
                        mixed ^= foldMultiply(noiseXorMultipliers[k], c);
                        added += foldMultiply(noiseAddMultipliers[k], c);
                    }
                    EXPECT_EQ(hashes[m], foldMultiply(mixed, noiseFinalMultiplier) + added)
                        << "cell " << cell[0] << "," << cell[1] << "," << cell[2] << " corner "
                        << m;
                }
            }
        }
    }
}

TEST(SmoothLerp, EndsAndMiddle) {
    // These inputs and results are exact in binary, so plain equality holds. At t = 0.5 the weight
    // is 0.5 as well: -0.75 + 0.5 * 1.25 = -0.125.
    const float a = -0.75f, b = 0.5f;
    EXPECT_EQ(smoothLerp(a, b, 0.0f), a);
    EXPECT_EQ(smoothLerp(a, b, 1.0f), b);
    EXPECT_EQ(smoothLerp(a, b, 0.5f), -0.125f);
    // t = 0.25: weight 0.0625 * 2.5 = 0.15625.
    EXPECT_EQ(smoothLerp(0.0f, 1.0f, 0.25f), 0.15625f);
}

TEST(ValueNoise3, ReferenceResults) {
    struct Case { Vec3 point; uint32_t bits; };
    // The origin gives 0xBEB135BC, the value of corner 0 in the reference cell above.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0xBEB135BCu},       {{0.5f, 0.5f, 0.5f}, 0xBE87BF02u},
        {{1.25f, -2.75f, 3.5f}, 0xBD215908u},    {{-0.5f, 0.25f, -7.125f}, 0x3D11B7B8u},
        {{150.0f, 0.0f, 0.0f}, 0xBEBB7E30u},     {{-1.0f, -100.0f, 37.5f}, 0x3E1A3F98u},
        {{3.0f, 2.0f, 1.0f}, 0x3F073A9Cu},       {{0.75f, 0.0f, -0.25f}, 0xBF0CC870u},
    };
    // Fresh cache, then again with the cache warm from the previous point.
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(freshNoise(c.point)), c.bits)
            << c.point.x << "," << c.point.y << "," << c.point.z;
        // The call before it has just filled the cache for this very cell, so this one tests the
        // cached route.
        EXPECT_EQ(bitsOf(valueNoise3(c.point, smoothLerp)), c.bits) << "cached, " << c.point.x;
    }
}

// The arguments an interpolator was called with, in call order.
struct InterpolatorCall { float lower, upper, t; };
// Global because the interpolator is a plain function with no context argument; each test clears
// it before the call it records.
std::vector<InterpolatorCall> recordedCalls;

// Records its arguments and returns the lower end plus a tag, so every result is traceable.
float recordingInterpolator(const float& lower, const float& upper, const float& t) {
    recordedCalls.push_back({lower, upper, t});
    // The tag counts the blends a value has been through: corner 0 leaves the last call with 3000
    // added.
    return lower + 1000.0f;
}

TEST(ValueNoise3, CellAndFractionOfEachAxis) {
    struct Case { Vec3 point; int32_t cell[3]; float fraction[3]; };
    // Cells come from the floor, not from truncation: -7.125 lies in cell -8 with fraction 0.875.
    // For 3e9 the low 32 bits read as signed are 3000000000 - 4294967296 = -1294967296.
    const Case cases[] = {
        {{-0.5f, 0.25f, -7.125f}, {-1, 0, -8}, {0.5f, 0.25f, 0.875f}},
        {{-0.0f, -3.0f, 2.75f}, {0, -3, 2}, {0.0f, 0.0f, 0.75f}},
        {{3.0f, 2.0f, 1.0f}, {3, 2, 1}, {0.0f, 0.0f, 0.0f}},
        {{-1e-7f, 99.99999f, -150.0f}, {-1, 99, -150}, {1.0f - 1e-7f, 99.99999f - 99.0f, 0.0f}},
        // Beyond the 32-bit range the cell keeps the low 32 bits of the integer.
        {{3e9f, -3e9f, 2147483648.0f}, {-1294967296, 1294967296, INT32_MIN}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        recordedCalls.clear();
        noiseCache.valid = false;
        valueNoise3(c.point, recordingInterpolator);
        // Four blends, then two, then one. The check is fatal because the lines below index into
        // the list.
        ASSERT_EQ(recordedCalls.size(), 7u);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(noiseCache.cell[k], c.cell[k]) << "axis " << k;
        // Calls 0-3 blend along z, 4-5 along y, 6 along x.
        EXPECT_EQ(recordedCalls[0].t, c.fraction[2]);
        EXPECT_EQ(recordedCalls[4].t, c.fraction[1]);
        EXPECT_EQ(recordedCalls[6].t, c.fraction[0]);
        for (const InterpolatorCall& call : recordedCalls) {
            EXPECT_GE(call.t, 0.0f);
            // A tiny negative such as -1e-7 has a fraction close to 1, and it must not be rounded
            // up to 1.
            EXPECT_LT(call.t, 1.0f);
        }
    }
}

TEST(ValueNoise3, BlendsZThenYThenXInPlace) {
    recordedCalls.clear();
    noiseCache.valid = false;
    const float result = valueNoise3(Vec3{0.25f, 0.5f, 0.75f}, recordingInterpolator);
    const float* v = noiseCache.corners;
    ASSERT_EQ(recordedCalls.size(), 7u);
    // Corners i and i + 4 differ only in bit 2, the z step.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recordedCalls[i].lower, v[i]);
        EXPECT_EQ(recordedCalls[i].upper, v[i + 4]);
        EXPECT_EQ(recordedCalls[i].t, 0.75f);
    }
    for (int i = 0; i < 2; ++i) {
        // The second round takes the four tagged results, whose pairs i and i + 2 differ in y.
        EXPECT_EQ(recordedCalls[4 + i].lower, v[i] + 1000.0f);
        EXPECT_EQ(recordedCalls[4 + i].upper, v[i + 2] + 1000.0f);
        EXPECT_EQ(recordedCalls[4 + i].t, 0.5f);
    }
    // The additions are written one by one to round as the recorded calls did; adding 2000 at once
    // could give other bits.
    EXPECT_EQ(recordedCalls[6].lower, (v[0] + 1000.0f) + 1000.0f);
    EXPECT_EQ(recordedCalls[6].upper, (v[1] + 1000.0f) + 1000.0f);
    EXPECT_EQ(recordedCalls[6].t, 0.25f);
    EXPECT_EQ(result, ((v[0] + 1000.0f) + 1000.0f) + 1000.0f);

    // The interpolation never writes back into the cached corners.
    uint32_t hashes[8];
    const int32_t cell[3] = {0, 0, 0};
    computeCornerHashes(cell, hashes);
    // The corners must still match a fresh computation; an interpolation that used the cached
    // array as its scratch space would spoil the next point in the same cell.
    for (int m = 0; m < 8; ++m) EXPECT_EQ(bitsOf(v[m]), bitsOf(cornerValue(hashes[m])));
}

TEST(ValueNoise3, IntegralPointsGiveCornerZero) {
    const Vec3 points[] = {{0.0f, 0.0f, 0.0f}, {-5.0f, 17.0f, -1.0f}, {150.0f, -75.0f, 4.0f}};
    for (const Vec3& p : points) {
        // The casts truncate, which equals the floor here because the coordinates are whole
        // numbers.
        const int32_t cell[3] = {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y),
                                 static_cast<int32_t>(p.z)};
        uint32_t hashes[8];
        computeCornerHashes(cell, hashes);
        EXPECT_EQ(bitsOf(freshNoise(p)), bitsOf(cornerValue(hashes[0]))) << p.x;
    }
}

// A deterministic walk of points: runs inside one cell, jumps between cells, repeats,
// and single-axis steps across cell walls.
std::vector<Vec3> mixedPoints() {
    std::vector<Vec3> points;
    uint32_t state = 12345u;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        // The 24 bits left after the shift fit a float exactly, so the result never rounds up to
        // 1.
        return static_cast<float>(state >> 8) * 0x1p-24f;  // [0, 1)
    };
    for (int i = 0; i < 3000; ++i) {
        const float base = (i % 3 == 0) ? -40.0f : 3.0f;
        const float span = (i % 5 < 2) ? 1.0f : 80.0f;
        // Braces evaluate their elements from left to right, so the three calls of next have a
        // fixed order and the points are the same on each run.
        points.push_back(Vec3{base + span * next(), base + span * next(), base - span * next()});
        if (i % 7 == 0) points.push_back(points.back());
    }
    // Walks that leave the cell along one axis only, in both directions.
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = -20; i <= 20; ++i) {
            float p[3] = {0.5f, -2.25f, 7.75f};
            // The offset is 0.4 * i, so two or three steps fall in one cell before a wall is
            // crossed.
            p[axis] += 0.4f * static_cast<float>(i < 0 ? -i : i) * (i < 0 ? -1.0f : 1.0f);
            points.push_back(Vec3{p[0], p[1], p[2]});
        }
    }
    return points;
}

TEST(ValueNoise3, CacheNeverChangesAResult) {
    const std::vector<Vec3> points = mixedPoints();
    std::vector<float> fresh;
    // The reference values are all computed with a cleared cache before the warm passes start.
    for (const Vec3& p : points) fresh.push_back(freshNoise(p));

    // In order with the cache warm, then in reverse order, then alternating ends.
    noiseCache.valid = false;
    for (size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(bitsOf(valueNoise3(points[i], smoothLerp)), bitsOf(fresh[i])) << i;
    // The test comes before the decrement, so the unsigned index ends cleanly after element 0.
    for (size_t i = points.size(); i-- > 0;)
        ASSERT_EQ(bitsOf(valueNoise3(points[i], smoothLerp)), bitsOf(fresh[i])) << i;
    // Each step jumps between the two ends of the list, which makes the cache change cells far
    // more often than the walks do.
    for (size_t i = 0; i < points.size() / 2; ++i) {
        const size_t j = points.size() - 1 - i;
        ASSERT_EQ(bitsOf(valueNoise3(points[i], smoothLerp)), bitsOf(fresh[i])) << i;
        ASSERT_EQ(bitsOf(valueNoise3(points[j], smoothLerp)), bitsOf(fresh[j])) << j;
    }
}

// smoothLerp behind another address, so valueNoise3 takes its general interpolator path.
float smoothLerpByPointer(const float& lower, const float& upper, const float& t) {
    return smoothLerp(lower, upper, t);
}

TEST(ValueNoise3, InlinedSmoothLerpMatchesSevenInterpolatorCalls) {
    for (const Vec3& p : mixedPoints()) {
        // Both calls see the same point, so a difference can only come from the blending.
        const float general = valueNoise3(p, smoothLerpByPointer);
        const float inlined = valueNoise3(p, smoothLerp);
        ASSERT_EQ(bitsOf(inlined), bitsOf(general)) << p.x << "," << p.y << "," << p.z;
    }
}

// Corner values reach exactly -1 and 1, so the blend must not overshoot through rounding.
TEST(ValueNoise3, ResultsStayInsideTheUnitInterval) {
    for (const Vec3& p : mixedPoints()) {
        const float n = valueNoise3(p, smoothLerp);
        ASSERT_GE(n, -1.0f) << p.x << "," << p.y << "," << p.z;
        ASSERT_LE(n, 1.0f) << p.x << "," << p.y << "," << p.z;
    }
}

}  // namespace
