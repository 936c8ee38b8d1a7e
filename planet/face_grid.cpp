#include "planet/exact_arithmetic.h"

#include "planet/face_grid.h"

#include <cmath>

#include "planet/face_grid_lanes.h"
#include "planet/lane_kernels.h"
#include "planet/value_noise.h"

FaceGrid faceGrid;

// Axes of the face with outward normal (nx, ny, nz); exactly one component is +1 or -1.
FaceAxes faceAxesOf(int nx, int ny, int nz) {
    const int n[3] = {nx, ny, nz};
    FaceAxes axes = {0, 1, 1, 2};
    for (int k = 0; k < 3; ++k) {
        if (n[k] != 0) {
            axes.normalAxis = k;
            axes.sign = n[k] > 0 ? 1 : -1;
            break;
        }
    }
    const int next = (axes.normalAxis + 1) % 3;
    const int afterNext = (axes.normalAxis + 2) % 3;
    // Swapping the tangents on negative faces keeps uAxis x vAxis pointing outward.
    axes.uAxis = axes.sign > 0 ? next : afterNext;
    axes.vAxis = axes.sign > 0 ? afterNext : next;
    return axes;
}

// The outward normals of the six faces in build order: -x, -y, -z, +z, +y, +x.
void listCubeFaces(int faces[6][3]) {
    int count = 0;
    for (int a = -1; a <= 1; ++a) {
        for (int b = -1; b <= 1; ++b) {
            for (int c = -1; c <= 1; ++c) {
                if (std::abs(a) + std::abs(b) + std::abs(c) != 1) continue;
                faces[count][0] = a;
                faces[count][1] = b;
                faces[count][2] = c;
                ++count;
            }
        }
    }
}

// Scales a vector to unit length with one reciprocal square root taken in single precision.
static Vec3 normalised(const Vec3& a) {
    const float lengthSquared = (a.x * a.x + a.y * a.y) + a.z * a.z;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Vec3{a.x * inverse, a.y * inverse, a.z * inverse};
}

// Relief radius from the six octave values: their weighted sum in double, in this order,
// scaled by 5 about the base radius 100 and rounded once.
static float radiusFromOctaves(const float n[6]) {
    const double relief =
        static_cast<double>(n[5]) +
        ((((static_cast<double>(n[0]) * octaveWeights[0] +
            static_cast<double>(n[1]) * octaveWeights[1]) +
           static_cast<double>(n[2]) * octaveWeights[2]) +
          static_cast<double>(n[3]) * octaveWeights[3]) +
         static_cast<double>(n[4]) * octaveWeights[4]);
    return static_cast<float>(reliefScale * relief + baseRadius);
}

// Noise point of octave k (0 = finest) above a direction: 150 times it, halved k times.
static Vec3 octavePoint(const Vec3& direction, int k) {
    const float scale = octaveScales[k];
    const Vec3 base = {direction.x * octaveBaseScale, direction.y * octaveBaseScale,
                      direction.z * octaveBaseScale};
    return Vec3{base.x * scale, base.y * scale, base.z * scale};
}

// Displaced radius above a unit direction; stores the six octave values when octaves is set.
float reliefRadius(const Vec3& direction, float octaves[6]) {
    float n[6];
    for (int k = 0; k < 6; ++k) n[k] = valueNoise3(octavePoint(direction, k), smoothLerp);
    if (octaves) {
        for (int k = 0; k < 6; ++k) octaves[k] = n[k];
    }
    return radiusFromOctaves(n);
}

// Fills positions: every sample projected onto the unit sphere and pushed out to its radius.
static void samplePositions(const FaceAxes& axes) {
    Vec3 directions[faceSampleCount];
    float octaves[faceSampleCount][6];
    for (int c = 0; c < faceSampleCount; ++c) {
        for (int r = 0; r < faceSampleCount; ++r) {
            float q[3];
            q[axes.normalAxis] = static_cast<float>(axes.sign * (100 - borderOf(r) - borderOf(c)));
            q[axes.uAxis] = tangentCoordinate(r);
            q[axes.vAxis] = tangentCoordinate(c);
            directions[r] = normalised(Vec3{q[0], q[1], q[2]});
        }
        // One octave at a time down the column: neighbouring samples mostly share a lattice
        // cell in the coarser octaves, so the noise cache spares their hashing. The order of
        // the calls changes no result.
        for (int k = 0; k < 6; ++k) {
            for (int r = 0; r < faceSampleCount; ++r)
                octaves[r][k] = valueNoise3(octavePoint(directions[r], k), smoothLerp);
        }
        for (int r = 0; r < faceSampleCount; ++r) {
            const float radius = radiusFromOctaves(octaves[r]);
            const Vec3& d = directions[r];
            faceGrid.positions[r][c] = Vec3{d.x * radius, d.y * radius, d.z * radius};
        }
    }
}

// Newell normal of the quad p0, p1, p2, p3, normalised.
static Vec3 newellNormal(const Vec3 p[4]) {
    float t[3][4];
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = p[i];
        const Vec3& b = p[(i + 1) & 3];
        t[0][i] = (a.y - b.y) * (a.z + b.z);
        t[1][i] = (a.z - b.z) * (a.x + b.x);
        t[2][i] = (a.x - b.x) * (a.y + b.y);
    }
    const Vec3 sum = {((t[0][0] + t[0][1]) + t[0][2]) + t[0][3],
                      ((t[1][0] + t[1][1]) + t[1][2]) + t[1][3],
                      ((t[2][0] + t[2][1]) + t[2][2]) + t[2][3]};
    return normalised(sum);
}

// Fills quadNormals; the four corner quads enclose no area and get the zero vector.
static void computeQuadNormals() {
    const int last = faceQuadCount - 1;
    for (int r = 0; r < faceQuadCount; ++r) {
        for (int c = 0; c < faceQuadCount; ++c) {
            if ((r == 0 || r == last) && (c == 0 || c == last)) {
                faceGrid.quadNormals[r][c] = Vec3{0.0f, 0.0f, 0.0f};
                continue;
            }
            const Vec3 p[4] = {faceGrid.positions[r][c], faceGrid.positions[r + 1][c],
                               faceGrid.positions[r + 1][c + 1], faceGrid.positions[r][c + 1]};
            faceGrid.quadNormals[r][c] = newellNormal(p);
        }
    }
}

// Fills vertexNormals: the normalised sum of the four quad normals around each vertex.
static void computeVertexNormals() {
    for (int r = 0; r < faceVertexCount; ++r) {
        for (int c = 0; c < faceVertexCount; ++c) {
            const Vec3& a = faceGrid.quadNormals[r][c];
            const Vec3& b = faceGrid.quadNormals[r + 1][c];
            const Vec3& d = faceGrid.quadNormals[r + 1][c + 1];
            const Vec3& e = faceGrid.quadNormals[r][c + 1];
            const Vec3 sum = {((a.x + b.x) + d.x) + e.x, ((a.y + b.y) + d.y) + e.y,
                              ((a.z + b.z) + d.z) + e.z};
            faceGrid.vertexNormals[r][c] = normalised(sum);
        }
    }
}

// Samples the face with outward normal (nx, ny, nz) into faceGrid (one component +1 or -1):
// through the lane path chosen for this CPU, or point by point on the scalar path.
void buildFaceGrid(int nx, int ny, int nz) {
    const FaceAxes axes = faceAxesOf(nx, ny, nz);
    const LaneKernels* kernels = laneKernelsOf(activeLanePath());
    if (kernels) {
        buildFaceGridLanes(*kernels, axes, faceGrid);
        return;
    }
    samplePositions(axes);
    computeQuadNormals();
    computeVertexNormals();
}
