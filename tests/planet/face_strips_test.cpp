/*
 * Checks the vertex and index lists that buildFaceStrips makes for a face of 200 by 200 quads cut
 * into chunks of a given width, in two index forms: joined by repeated indices, or split by
 * restart indices. The grids come from planetFaces and are only read. The tests go from counts, to
 * exact indices at the seams, to the packing order of the vertices, and last walk whole strips to
 * check winding and triangle count. A change to the chunk layout shifts the literal numbers of the
 * count and index tests together.
 */
#include "planet/face_strips.h"

#include <gtest/gtest.h>

#include <vector>

#include "planet_faces.h"

namespace {

struct CountRow { int32_t width, vertices, degenerateIndices, restartIndices; };
// Worked for width 12: 16 chunks of 201 * 13 vertices and one of 201 * 9 give 41808 + 1809 =
// 43617. A full chunk takes 201 * 26 + 200 * 2 = 5626 indices and the narrow one 4018; 16 chunk
// joins of 2 bring the total to 94066. A restart join is one index instead of two, which saves 200
// * 17 + 16 = 3416. The INT32_MAX row needs the width capped before 1 is added to it.
const CountRow countTable[] = {
    {2, 60300, 160798, 140699},   // 100 chunks
    {12, 43617, 94066, 90650},    // 16 chunks of 12 rows and one of 8
    {50, 41004, 83614, 82811},    // divides 200: no narrow chunk
    {199, 40602, 82006, 81605},   // one chunk of 199 rows and one of 1
    {200, 40401, 81202, 81002},   // a single chunk
    {250, 40401, 81202, 81002},   // wider than the face: still a single chunk
    {INT32_MAX, 40401, 81202, 81002},
};

TEST(StripCounts, ClosedFormulasAndBuiltArraysAgree) {
    const FaceGrid& grid = planetFaces().grids[0];
    for (const CountRow& row : countTable) {
        EXPECT_EQ(stripVertexCount(row.width), row.vertices) << row.width;
        EXPECT_EQ(stripIndexCount(row.width, false), row.degenerateIndices) << row.width;
        EXPECT_EQ(stripIndexCount(row.width, true), row.restartIndices) << row.width;
        for (bool restart : {false, true}) {
            const int32_t indices = restart ? row.restartIndices : row.degenerateIndices;
            const FaceArrays arrays = buildFaceStrips(grid, row.width, restart);
            // faceBuffers is global, so it is read right after the build it must describe.
            EXPECT_EQ(faceBuffers.indexCount, indices) << row.width << " restart " << restart;
            EXPECT_EQ(faceBuffers.vertexCount, row.vertices) << row.width;
            EXPECT_EQ(arrays.indices.size(), static_cast<size_t>(indices)) << row.width;
            EXPECT_EQ(arrays.vertices.size(), static_cast<size_t>(row.vertices)) << row.width;
        }
    }
}

// True when the list holds the expected values from position start on.
::testing::AssertionResult holdsAt(const std::vector<uint16_t>& list, size_t start,
                                    const std::vector<uint16_t>& expected) {
    if (start + expected.size() > list.size())
        return ::testing::AssertionFailure() << "list too short for position " << start;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (list[start + i] != expected[i]) {
            return ::testing::AssertionFailure() << "position " << start + i << " holds "
                                                 << list[start + i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The first pass of a 12-row chunk starting at vertex first: each vertex twice.
std::vector<uint16_t> firstPass(uint16_t first) {
    // Any three neighbours in v, v, v+1, v+1 contain a repeat, so these 26 indices draw nothing.
    std::vector<uint16_t> pass;
    for (uint16_t v = first; v < first + 13; ++v) pass.insert(pass.end(), {v, v});
    return pass;
}

TEST(StripIndices, WidthTwelveDegenerateForm) {
    const FaceArrays arrays = buildFaceStrips(planetFaces().grids[0], 12, false);
    const std::vector<uint16_t>& list = arrays.indices;
    EXPECT_TRUE(holdsAt(list, 0, firstPass(0)));
    // The join 12, 13 repeats the last index of one pass and the first of the next, so the
    // triangles across the seam are flat. The pass then alternates the new row with the one before
    // it: 13 with 0, 14 with 1.
    EXPECT_TRUE(holdsAt(list, 26, {12, 13, 13, 0, 14, 1, 15, 2}));
    // Position 52 is the tail of the second pass, followed by the join 12, 26. Passes and joins
    // both have even length, so each pass starts on an even position and keeps its winding.
    EXPECT_TRUE(holdsAt(list, 26 + 2 + 24, {25, 12, 12, 26, 26, 13, 27, 14}));
    // Chunk 0 holds 201 passes of 26 indices and 200 joins of 2, then the chunk join.
    const size_t boundary = 201 * 26 + 200 * 2;
    // Chunk 0 has 201 * 13 = 2613 vertices: its last pair is 2612 and 2612 - 13 = 2599, and chunk
    // 1 starts at 2613.
    EXPECT_TRUE(holdsAt(list, boundary - 2, {2612, 2599, 2599, 2613}));
    EXPECT_TRUE(holdsAt(list, boundary + 2, firstPass(2613)));
    // The last chunk is 8 wide, so its rows are 9 vertices apart: 43616 - 9 = 43607.
    EXPECT_TRUE(holdsAt(list, list.size() - 4, {43615, 43606, 43616, 43607}));
}

TEST(StripIndices, WidthTwelveRestartForm) {
    const FaceArrays arrays = buildFaceStrips(planetFaces().grids[0], 12, true);
    const std::vector<uint16_t>& list = arrays.indices;
    EXPECT_TRUE(holdsAt(list, 0, firstPass(0)));
    // One restart index replaces the two repeated ones. It cannot collide with a vertex number,
    // since even width 2 needs just 60300 vertices.
    EXPECT_TRUE(holdsAt(list, 26, {65535, 13, 0, 14, 1, 15, 2}));
    EXPECT_TRUE(holdsAt(list, 26 + 1 + 24, {25, 12, 65535, 26, 13, 27, 14}));
    const size_t boundary = 201 * 26 + 200;
    EXPECT_TRUE(holdsAt(list, boundary - 2, {2612, 2599, 65535, 2613}));
    EXPECT_TRUE(holdsAt(list, boundary + 1, firstPass(2613)));
    EXPECT_TRUE(holdsAt(list, list.size() - 4, {43615, 43606, 43616, 43607}));
}

TEST(StripVertices, EveryGridPointIsPackedUnderItsNumber) {
    const FaceGrid& grid = planetFaces().grids[5];
    // The last chunks of these widths are 8, 1 and 4 wide.
    for (int32_t width : {12, 199, 7}) {
        const FaceArrays arrays = buildFaceStrips(grid, width, true);
        // Grid point (i, j) of chunk k: 201 k (W + 1) + j (w + 1) + (i - s).
        int32_t packed = 0;
        for (int32_t k = 0, s = 0; s < 200; ++k, s += width) {
            const int32_t w = std::min(width, 200 - s);
            for (int32_t j = 0; j <= 200; ++j) {
                for (int32_t i = s; i <= s + w; ++i) {
                    // The chunks before k are full, so they count with width, while the rows of
                    // chunk k use its own w. At width 12 the last point has k = 16 and w = 8:
                    // 41808 + 200 * 9 + 8 = 43616.
                    const size_t v = static_cast<size_t>(201 * k * (width + 1) + j * (w + 1) + (i - s));
                    ASSERT_LT(v, arrays.vertices.size());
                    ASSERT_TRUE(sameBits(arrays.vertices[v].normal, grid.vertexNormals[i][j]))
                        << "width " << width << " point " << i << "," << j;
                    // The position grid is shifted by one in both directions against the normals.
                    ASSERT_TRUE(sameBits(arrays.vertices[v].position, grid.positions[i + 1][j + 1]))
                        << "width " << width << " point " << i << "," << j;
                    ++packed;
                }
            }
        }
        // Points on a chunk border belong to two chunks and count twice. The numbers are distinct,
        // so an equal count means that no packed vertex went unchecked.
        EXPECT_EQ(static_cast<size_t>(packed), arrays.vertices.size()) << width;
    }
}

// Cross product of b - a and c - a dotted with the centroid: positive when a, b, c run
// counter-clockwise seen from outside the planet.
double outwardTurn(const Vec3& a, const Vec3& b, const Vec3& c) {
    // The corner sum used below is three times the centroid, which leaves the sign as it is. The
    // test relies on the planet being centred on the origin.
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    return nx * (double(a.x) + b.x + c.x) + ny * (double(a.y) + b.y + c.y) +
           nz * (double(a.z) + b.z + c.z);
}

TEST(StripInvariants, IndicesInRangeAndEveryTriangleFacesOutward) {
    const PlanetFaces& faces = planetFaces();
    for (int f = 0; f < 6; ++f) {
        for (int32_t width : {12, 2, 199}) {
            for (bool restart : {false, true}) {
                const FaceArrays arrays = buildFaceStrips(faces.grids[f], width, restart);
                const std::vector<uint16_t>& list = arrays.indices;
                const auto vertexCount = static_cast<uint32_t>(arrays.vertices.size());
                // Walk the strip as GL does: the winding flips on every odd position, and
                // in restart form the count of positions starts again after each restart.
                size_t position = 0;
                int triangles = 0;
                uint16_t window[3] = {0, 0, 0};
                for (uint16_t index : list) {
                    if (restart && index == restartIndex) {
                        // The window keeps its old indices, but none of them is used until three
                        // new ones have come in.
                        position = 0;
                        continue;
                    }
                    ASSERT_LT(index, vertexCount) << "face " << f << " width " << width;
                    window[0] = window[1];
                    window[1] = window[2];
                    window[2] = index;
                    ++position;
                    if (position < 3) continue;
                    uint16_t a = window[0], b = window[1];
                    const uint16_t c = window[2];
                    // Flat triangles are skipped only after position has counted them, because
                    // they flip the winding too.
                    if (a == b || b == c || a == c) continue;
                    // Position 3 completes the first triangle, taken as it stands; position 4
                    // completes the second, whose first two corners swap.
                    if ((position - 3) % 2 == 1) std::swap(a, b);
                    ASSERT_GT(outwardTurn(arrays.vertices[a].position, arrays.vertices[b].position,
                                          arrays.vertices[c].position),
                              0.0)
                        << "face " << f << " width " << width << " restart " << restart
                        << " triangle " << a << "," << b << "," << c;
                    ++triangles;
                }
                // Two triangles for every quad of the face, none twice.
                EXPECT_EQ(triangles, 200 * 200 * 2) << "face " << f << " width " << width;
            }
        }
    }
}

// Width 1 would need 200 * 201 * 2 = 80400 vertices, more than a uint16_t index can number.
TEST(StripWidthDeathTest, WidthsBelowTwoAbort) {
    const FaceGrid& grid = planetFaces().grids[0];
    EXPECT_DEATH(buildFaceStrips(grid, 1, true), "");
    EXPECT_DEATH(buildFaceStrips(grid, 0, false), "");
    EXPECT_DEATH(buildFaceStrips(grid, -5, false), "");
}

}  // namespace
