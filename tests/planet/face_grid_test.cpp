#include "planet/face_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "planet/value_noise.h"
#include "planet_faces.h"

namespace {

// M_PI is POSIX, not C++: mingw's strict C++17 mode does not define it.
const double kPi = 3.14159265358979323846;

// The faces in build order with their expected axes.
struct FaceRow { int normal[3]; int normalAxis, sign, uAxis, vAxis; };
const FaceRow faceTable[6] = {
    {{-1, 0, 0}, 0, -1, 2, 1},  // -x: u z, v y
    {{0, -1, 0}, 1, -1, 0, 2},  // -y: u x, v z
    {{0, 0, -1}, 2, -1, 1, 0},  // -z: u y, v x
    {{0, 0, 1}, 2, 1, 0, 1},    // +z: u x, v y
    {{0, 1, 0}, 1, 1, 2, 0},    // +y: u z, v x
    {{1, 0, 0}, 0, 1, 1, 2},    // +x: u y, v z
};

double dot(const Vec3& a, const Vec3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
           static_cast<double>(a.z) * b.z;
}

double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

bool hasNaN(const Vec3& a) { return std::isnan(a.x) || std::isnan(a.y) || std::isnan(a.z); }

TEST(FaceOrder, SixFacesInBuildOrderWithOutwardTangents) {
    int faces[6][3];
    listCubeFaces(faces);
    for (int f = 0; f < 6; ++f) {
        const FaceRow& row = faceTable[f];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(faces[f][k], row.normal[k]) << "slot " << f;
        const FaceAxes axes = faceAxesOf(row.normal[0], row.normal[1], row.normal[2]);
        EXPECT_EQ(axes.normalAxis, row.normalAxis) << "slot " << f;
        EXPECT_EQ(axes.sign, row.sign) << "slot " << f;
        EXPECT_EQ(axes.uAxis, row.uAxis) << "slot " << f;
        EXPECT_EQ(axes.vAxis, row.vAxis) << "slot " << f;
        // u x v is the outward normal: (v - u) mod 3 == 1 on positive faces, 2 on negative.
        const int turn = (row.vAxis - row.uAxis + 3) % 3;
        EXPECT_EQ(turn == 1 ? 1 : -1, row.sign) << "slot " << f;
    }
}

TEST(ReliefRadius, OctavesAtThePlusXFaceCentre) {
    const float expected[6] = {-0.366197109f, -0.028375566f, -0.330202967f,
                               -0.106030256f, -0.821363926f, 0.222031295f};
    float octaves[6];
    const float radius = reliefRadius(Vec3{1.0f, 0.0f, 0.0f}, octaves);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(floatBits(octaves[k]), floatBits(expected[k])) << k;
    EXPECT_EQ(floatBits(radius), floatBits(98.6517487f));
    EXPECT_EQ(reliefRadius(Vec3{1.0f, 0.0f, 0.0f}, nullptr), radius);
}

TEST(FaceGridReference, PlusXFace) {
    const PlanetFaces& faces = planetFaces();
    const FaceGrid& px = faces.grids[faceSlot(0, 1)];
    const FaceGrid& my = faces.grids[faceSlot(1, -1)];
    const struct { Vec3 actual, expected; const char* what; } cases[] = {
        {px.positions[101][101], {98.6517487f, 0.0f, 0.0f}, "centre"},
        {px.positions[1][1], {57.6639862f, -57.6639862f, -57.6639862f}, "cube corner vertex"},
        {px.positions[0][101], {72.1954956f, -72.9247437f, 0.0f}, "border sample"},
        {my.positions[200][101], {72.1954956f, -72.9247437f, 0.0f}, "-y partner of the border"},
        {px.vertexNormals[100][100], {0.997867703f, 0.0329252705f, -0.0563550442f}, "centre normal"},
        {faces.grids[faceSlot(0, -1)].positions[101][101], {-99.4128418f, 0.0f, 0.0f}, "-x centre"},
        {faces.grids[faceSlot(2, 1)].positions[101][101], {0.0f, 0.0f, 100.976814f}, "+z centre"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(sameBits(c.actual, c.expected))
            << c.what << ": " << c.actual.x << ", " << c.actual.y << ", " << c.actual.z;
    }
}

TEST(FaceGridSampling, ColumnOrderGivesTheSampleBySampleResult) {
    // The grid walks each column one octave at a time; sampling point by point through
    // reliefRadius must give the same bits everywhere.
    const FaceGrid& px = planetFaces().grids[faceSlot(0, 1)];
    for (int r = 0; r < faceSampleCount; r += 3) {
        for (int c = 0; c < faceSampleCount; c += 3) {
            const int border = (r == 0 || r == 202) + (c == 0 || c == 202);
            const float q[3] = {static_cast<float>(100 - border),
                                r == 0 ? -100.0f : (r == 202 ? 100.0f : static_cast<float>(r - 101)),
                                c == 0 ? -100.0f : (c == 202 ? 100.0f : static_cast<float>(c - 101))};
            const float inverse = 1.0f / std::sqrt((q[0] * q[0] + q[1] * q[1]) + q[2] * q[2]);
            const Vec3 d = {q[0] * inverse, q[1] * inverse, q[2] * inverse};
            const float radius = reliefRadius(d, nullptr);
            ASSERT_TRUE(sameBits(px.positions[r][c], Vec3{d.x * radius, d.y * radius, d.z * radius}))
                << r << ", " << c;
        }
    }
}

// FNV-1a step over the four bytes of a float's bits, least significant first, so that the
// fingerprint depends on the values alone and not on the byte order of the machine.
void hashFloat(uint64_t& hash, float value) {
    const uint32_t bits = floatBits(value);
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (bits >> shift) & 0xFFu;
        hash *= 1099511628211ull;
    }
}

// FNV-1a over the components of a grid of Vec3, row by row, x y z.
template <int rows, int columns>
void hashVecGrid(uint64_t& hash, const Vec3 (&grid)[rows][columns]) {
    for (const auto& row : grid) {
        for (const Vec3& v : row) {
            hashFloat(hash, v.x);
            hashFloat(hash, v.y);
            hashFloat(hash, v.z);
        }
    }
}

TEST(FaceGridFingerprint, EveryBitOfTheSixFacesIsUnchanged) {
    // FNV-1a over all three grids of each face, recorded from the plain point-by-point
    // sampling at -O0 and -O2: any change to the order of an operation anywhere in the face
    // shows here, also where the reference points above happen to round alike. On a
    // little-endian machine this is the hash of the grid's memory bytes.
    const uint64_t expected[6] = {
        0xc25df531bdc92524ull, 0xcc0fad4947ff023dull, 0x14496dae92ecb1b4ull,
        0x0a850816302de25cull, 0x6e969a00e2779699ull, 0x8cc72ffe4e0afa0cull,
    };
    const PlanetFaces& faces = planetFaces();
    for (int f = 0; f < 6; ++f) {
        uint64_t hash = 1469598103934665603ull;
        hashVecGrid(hash, faces.grids[f].positions);
        hashVecGrid(hash, faces.grids[f].quadNormals);
        hashVecGrid(hash, faces.grids[f].vertexNormals);
        EXPECT_EQ(hash, expected[f]) << "face slot " << f;
    }
}

class FaceGridInvariants : public ::testing::Test {
protected:
    const PlanetFaces& faces = planetFaces();
};

TEST_F(FaceGridInvariants, NoNaNAndZeroCornerQuads) {
    for (int f = 0; f < 6; ++f) {
        const FaceGrid& g = faces.grids[f];
        for (const auto& row : g.positions)
            for (const Vec3& p : row) ASSERT_FALSE(hasNaN(p)) << "positions, face " << f;
        for (const auto& row : g.quadNormals)
            for (const Vec3& n : row) ASSERT_FALSE(hasNaN(n)) << "quadNormals, face " << f;
        for (const auto& row : g.vertexNormals)
            for (const Vec3& n : row) ASSERT_FALSE(hasNaN(n)) << "vertexNormals, face " << f;
        const Vec3 zero = {0.0f, 0.0f, 0.0f};
        EXPECT_TRUE(sameBits(g.quadNormals[0][0], zero)) << f;
        EXPECT_TRUE(sameBits(g.quadNormals[0][201], zero)) << f;
        EXPECT_TRUE(sameBits(g.quadNormals[201][0], zero)) << f;
        EXPECT_TRUE(sameBits(g.quadNormals[201][201], zero)) << f;
    }
}

TEST_F(FaceGridInvariants, CornerSamplesRepeatTheirNeighbours) {
    for (int f = 0; f < 6; ++f) {
        const auto& p = faces.grids[f].positions;
        EXPECT_TRUE(sameBits(p[1][0], p[0][1])) << f;
        EXPECT_TRUE(sameBits(p[1][202], p[0][201])) << f;
        EXPECT_TRUE(sameBits(p[202][1], p[201][0])) << f;
        EXPECT_TRUE(sameBits(p[202][201], p[201][202])) << f;
    }
}

TEST_F(FaceGridInvariants, RadiiStayInTheReliefBand) {
    for (int f = 0; f < 6; ++f) {
        const FaceGrid& g = faces.grids[f];
        for (int r = 0; r < faceSampleCount; ++r) {
            for (int c = 0; c < faceSampleCount; ++c) {
                const double radius = length(g.positions[r][c]);
                ASSERT_GE(radius, 90.15625 - 1e-4) << f << " " << r << " " << c;
                ASSERT_LE(radius, 109.84375 + 1e-4) << f << " " << r << " " << c;
                const bool vertex = r >= 1 && r <= 201 && c >= 1 && c <= 201;
                if (vertex) {
                    ASSERT_GT(radius, 93.46 - 0.01) << f << " " << r << " " << c;
                    ASSERT_LT(radius, 107.39 + 0.01) << f << " " << r << " " << c;
                }
            }
        }
    }
}

TEST_F(FaceGridInvariants, NormalsAreUnitAndFaceOutward) {
    const double maxAngleCos = std::cos(57.0 * kPi / 180.0);
    for (int f = 0; f < 6; ++f) {
        const FaceGrid& g = faces.grids[f];
        for (int r = 0; r < faceVertexCount; ++r) {
            for (int c = 0; c < faceVertexCount; ++c) {
                const Vec3& n = g.vertexNormals[r][c];
                const Vec3& p = g.positions[r + 1][c + 1];
                ASSERT_NEAR(length(n), 1.0, 2e-7) << f << " " << r << " " << c;
                ASSERT_GE(dot(n, p) / (length(n) * length(p)), maxAngleCos)
                    << f << " " << r << " " << c;
            }
        }
        for (int r = 0; r < faceQuadCount; ++r) {
            for (int c = 0; c < faceQuadCount; ++c) {
                if ((r == 0 || r == 201) && (c == 0 || c == 201)) continue;
                const Vec3& n = g.quadNormals[r][c];
                const Vec3& p = g.positions[r][c];
                ASSERT_NEAR(length(n), 1.0, 2e-7) << f << " " << r << " " << c;
                ASSERT_GT(dot(n, p), 0.0) << f << " " << r << " " << c;
            }
        }
    }
}

// Integer sample point of grid index (r, c) on a face: the face plane, one unit in on a border.
void samplePoint(const FaceRow& face, int r, int c, int q[3]) {
    auto border = [](int g) { return (g == 0 || g == 202) ? 1 : 0; };
    auto tangent = [](int g) { return g == 0 ? -100 : (g == 202 ? 100 : g - 101); };
    q[face.normalAxis] = face.sign * (100 - border(r) - border(c));
    q[face.uAxis] = tangent(r);
    q[face.vAxis] = tangent(c);
}

TEST_F(FaceGridInvariants, SharedPointsAgreeAcrossFaces) {
    // Every border sample is a vertex of a neighbouring face, and every edge vertex is a vertex
    // of two faces: positions agree to the bit, edge vertex normals within 0.05 degrees.
    const double maxAngleCos = std::cos(0.05 * kPi / 180.0);
    int borderMatches = 0, edgeMatches = 0;
    for (int f = 0; f < 6; ++f) {
        for (int r = 0; r < faceSampleCount; ++r) {
            for (int c = 0; c < faceSampleCount; ++c) {
                const bool borderRow = r == 0 || r == 202, borderColumn = c == 0 || c == 202;
                const bool edgeRow = r <= 1 || r >= 201, edgeColumn = c <= 1 || c >= 201;
                if (borderRow && borderColumn) continue;  // corner samples have no partner
                if (!edgeRow && !edgeColumn) continue;
                int q[3];
                samplePoint(faceTable[f], r, c, q);
                for (int g = 0; g < 6; ++g) {
                    const FaceRow& other = faceTable[g];
                    if (g == f || q[other.normalAxis] != 100 * other.sign) continue;
                    const int ro = q[other.uAxis] + 101, co = q[other.vAxis] + 101;
                    ASSERT_GE(ro, 1);
                    ASSERT_LE(ro, 201);
                    ASSERT_GE(co, 1);
                    ASSERT_LE(co, 201);
                    ASSERT_TRUE(sameBits(faces.grids[f].positions[r][c],
                                         faces.grids[g].positions[ro][co]))
                        << "face " << f << " (" << r << ", " << c << ") vs face " << g << " ("
                        << ro << ", " << co << ")";
                    if (borderRow || borderColumn) {
                        ++borderMatches;
                    } else {
                        const Vec3& a = faces.grids[f].vertexNormals[r - 1][c - 1];
                        const Vec3& b = faces.grids[g].vertexNormals[ro - 1][co - 1];
                        ASSERT_GE(dot(a, b) / (length(a) * length(b)), maxAngleCos)
                            << "face " << f << " (" << r << ", " << c << ") vs face " << g;
                        ++edgeMatches;
                    }
                }
            }
        }
    }
    // Per face 4 x 201 border samples, the two at the ends of each side shared by two faces;
    // 796 edge vertices shared by one other face and 4 corner vertices shared by two.
    EXPECT_EQ(borderMatches, 6 * 4 * (201 + 2));
    EXPECT_EQ(edgeMatches, 6 * (796 + 4 * 2));
}

}  // namespace
