/*
 * Builds one cube face with plain scalar loops, giving the grid that the benchmark compares byte
 * for byte with buildFaceGrid's. Positions feed the quad normals and those feed the vertex
 * normals, so the three passes must keep this order.
 */
#include "planet/exact_arithmetic.h"

#include "bench/planet_bench_reference.h"

#include <cmath>

#include "planet/face_grid.h"

namespace {

// Unit vector with one reciprocal square root in single precision, as the sampler takes it.
Vec3 unit(const Vec3& a) {
    // The brackets fix the rounding order; another grouping could change the last bit and fail the
    // byte comparison.
    const float lengthSquared = (a.x * a.x + a.y * a.y) + a.z * a.z;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Vec3{a.x * inverse, a.y * inverse, a.z * inverse};
}

// Newell normal of the quad p0 p1 p2 p3, normalised.
Vec3 quadNormal(const Vec3 p[4]) {
    float t[3][4];
    for (int i = 0; i < 4; ++i) {
        const Vec3& a = p[i];
        // The mask wraps the last edge, from p[3] back to p[0].
        const Vec3& b = p[(i + 1) & 3];
        t[0][i] = (a.y - b.y) * (a.z + b.z);
        t[1][i] = (a.z - b.z) * (a.x + b.x);
        t[2][i] = (a.x - b.x) * (a.y + b.y);
    }
    return unit(Vec3{((t[0][0] + t[0][1]) + t[0][2]) + t[0][3],
                     ((t[1][0] + t[1][1]) + t[1][2]) + t[1][3],
                     ((t[2][0] + t[2][1]) + t[2][2]) + t[2][3]});
}

}  // namespace

// A face sampled point by point, then its normals.
void buildReferenceFaceGrid(int nx, int ny, int nz, FaceGrid& grid) {
    const FaceAxes axes = faceAxesOf(nx, ny, nz);
    for (int r = 0; r < faceSampleCount; ++r) {
        for (int c = 0; c < faceSampleCount; ++c) {
            float q[3];
            // For face -y, normalAxis is 1, uAxis 0 and vAxis 2, so r moves x, c moves z and y is
            // negative.
            q[axes.normalAxis] = static_cast<float>(axes.sign * (100 - borderOf(r) - borderOf(c)));
            q[axes.uAxis] = tangentCoordinate(r);
            q[axes.vAxis] = tangentCoordinate(c);
            const Vec3 d = unit(Vec3{q[0], q[1], q[2]});
            const float radius = reliefRadius(d, nullptr);
            grid.positions[r][c] = Vec3{d.x * radius, d.y * radius, d.z * radius};
        }
    }
    const int last = faceQuadCount - 1;
    for (int r = 0; r < faceQuadCount; ++r) {
        for (int c = 0; c < faceQuadCount; ++c) {
            // Normalising a corner quad's zero sum would give NaN, which would spread into the
            // adjacent vertex normal.
            if ((r == 0 || r == last) && (c == 0 || c == last)) {
                grid.quadNormals[r][c] = Vec3{0.0f, 0.0f, 0.0f};
                continue;
            }
            // Corners run along r first, then c; the reverse order would flip the normal.
            const Vec3 p[4] = {grid.positions[r][c], grid.positions[r + 1][c],
                               grid.positions[r + 1][c + 1], grid.positions[r][c + 1]};
            grid.quadNormals[r][c] = quadNormal(p);
        }
    }
    for (int r = 0; r < faceVertexCount; ++r) {
        for (int c = 0; c < faceVertexCount; ++c) {
            // Vertex (r, c) lies at sample (r + 1, c + 1), the corner these four quads share.
            const Vec3& a = grid.quadNormals[r][c];
            const Vec3& b = grid.quadNormals[r + 1][c];
            const Vec3& d = grid.quadNormals[r + 1][c + 1];
            const Vec3& e = grid.quadNormals[r][c + 1];
            grid.vertexNormals[r][c] = unit(Vec3{((a.x + b.x) + d.x) + e.x,
                                                 ((a.y + b.y) + d.y) + e.y,
                                                 ((a.z + b.z) + d.z) + e.z});
        }
    }
}
