#pragma once

// The row kernels of the lane path (lane_kernels.h), written once against a lane type L
// (lanes_sse41.h, lanes_avx2.h, lanes_avx512.h, lanes_neon.h): positions from sample points,
// Newell quad normals and vertex normals. Each lane computes exactly the scalar sampler's
// operations for its element, in its order. Include after the lane type's header and
// cell_cache_lanes.h, in the file compiled for the lane type's instructions.

#include "planet/lane_kernels.h"
#include "planet/face_layout.h"

// Three float vectors: x, y and z of a vector's worth of elements.
template <class L>
struct LaneVec3 {
    typename L::Float x, y, z;
};

// The elements at index i of a row.
template <class L>
LaneVec3<L> loadLanes(LaneRow row, int i) {
    return {L::load(row.x + i), L::load(row.y + i), L::load(row.z + i)};
}

// Stores a vector's worth of elements at index i of a row.
template <class L>
void storeLanes(LaneRowOut row, int i, const LaneVec3<L>& a) {
    L::store(row.x + i, a.x);
    L::store(row.y + i, a.y);
    L::store(row.z + i, a.z);
}

// Scales each lane's vector to unit length with one reciprocal square root, as the scalar
// normalised does: (x x + y y) + z z, then 1 / sqrt, then three products.
template <class L>
LaneVec3<L> normalisedLanes(const LaneVec3<L>& a) {
    const typename L::Float lengthSquared = (a.x * a.x + a.y * a.y) + a.z * a.z;
    const typename L::Float inverse = L::splatFloat(1.0f) / L::sqrt(lengthSquared);
    return {a.x * inverse, a.y * inverse, a.z * inverse};
}

// Relief radius from the six octave values, as radiusFromOctaves computes it: each value
// widened to double exactly, the weighted sum in the same order, rounded once to float.
template <class L>
typename L::Float radiusFromOctavesLanes(const typename L::Float n[6]) {
    using Double = typename L::Double;
    Double wide[6][L::halves];
    for (int k = 0; k < 6; ++k) L::widen(n[k], wide[k]);
    Double radius[L::halves];
    for (int h = 0; h < L::halves; ++h) {
        const Double relief =
            wide[5][h] +
            ((((wide[0][h] * L::splatDouble(octaveWeights[0]) +
                wide[1][h] * L::splatDouble(octaveWeights[1])) +
               wide[2][h] * L::splatDouble(octaveWeights[2])) +
              wide[3][h] * L::splatDouble(octaveWeights[3])) +
             wide[4][h] * L::splatDouble(octaveWeights[4]));
        radius[h] = L::splatDouble(reliefScale) * relief + L::splatDouble(baseRadius);
    }
    return L::narrow(radius);
}

// The octaves from which on the face sampler keeps a cell cache per vector position: in
// the finer ones the same lanes of the next row mostly lie in another cell.
constexpr int firstCachedOctave = 2;

// Positions from sample points: the point projected onto the unit sphere, its six noise
// octaves (the base point 150 D, halved exactly k times), and D times the relief radius.
template <class L>
void samplePositionsLanes(LaneRow points, LaneRowOut positions, int count) {
    using Float = typename L::Float;
    // The cell caches of the coarse octaves, one per vector position of a row, kept from
    // row to row and face to face.
    static LaneCellCache<L> caches[6 - firstCachedOctave][laneRowStride / L::width];
    const HashFactors<L> factors = hashFactorsOf<L>();
    for (int i = 0; i < count; i += L::width) {
        const LaneVec3<L> d = normalisedLanes<L>(loadLanes<L>(points, i));
        const Float scale150 = L::splatFloat(octaveBaseScale);
        const LaneVec3<L> base = {d.x * scale150, d.y * scale150, d.z * scale150};
        Float n[6];
        for (int k = 0; k < 6; ++k) {
            const Float scale = L::splatFloat(octaveScales[k]);
            const Float p[3] = {base.x * scale, base.y * scale, base.z * scale};
            if (k < firstCachedOctave) {
                n[k] = valueNoiseLanes<L>(factors, p);
            } else {
                n[k] = cachedNoiseLanes<L>(factors, p, caches[k - firstCachedOctave][i / L::width]);
            }
        }
        const Float radius = radiusFromOctavesLanes<L>(n);
        storeLanes<L>(positions, i, LaneVec3<L>{d.x * radius, d.y * radius, d.z * radius});
    }
}

// One Newell term (a.u - b.u) (a.w + b.w) of each lane.
template <class L>
typename L::Float newellTerm(typename L::Float au, typename L::Float bu, typename L::Float aw,
                             typename L::Float bw) {
    return (au - bu) * (aw + bw);
}

// Unit Newell normals of the quads p0 = row[c], p1 = nextRow[c], p2 = nextRow[c + 1],
// p3 = row[c + 1], the four terms of each component added in order.
template <class L>
void quadNormalsLanes(LaneRow row, LaneRow nextRow, LaneRowOut normals, int count) {
    for (int i = 0; i < count; i += L::width) {
        const LaneVec3<L> p[4] = {loadLanes<L>(row, i), loadLanes<L>(nextRow, i),
                                  loadLanes<L>(nextRow, i + 1), loadLanes<L>(row, i + 1)};
        typename L::Float t[3][4];
        for (int e = 0; e < 4; ++e) {
            const LaneVec3<L>& a = p[e];
            const LaneVec3<L>& b = p[(e + 1) & 3];
            t[0][e] = newellTerm<L>(a.y, b.y, a.z, b.z);
            t[1][e] = newellTerm<L>(a.z, b.z, a.x, b.x);
            t[2][e] = newellTerm<L>(a.x, b.x, a.y, b.y);
        }
        const LaneVec3<L> sum = {((t[0][0] + t[0][1]) + t[0][2]) + t[0][3],
                                 ((t[1][0] + t[1][1]) + t[1][2]) + t[1][3],
                                 ((t[2][0] + t[2][1]) + t[2][2]) + t[2][3]};
        storeLanes<L>(normals, i, normalisedLanes<L>(sum));
    }
}

// Normalised sums ((a + b) + d) + e of the quad normals a = row[c], b = nextRow[c],
// d = nextRow[c + 1], e = row[c + 1] around each vertex.
template <class L>
void vertexNormalsLanes(LaneRow row, LaneRow nextRow, LaneRowOut normals, int count) {
    for (int i = 0; i < count; i += L::width) {
        const LaneVec3<L> a = loadLanes<L>(row, i);
        const LaneVec3<L> b = loadLanes<L>(nextRow, i);
        const LaneVec3<L> d = loadLanes<L>(nextRow, i + 1);
        const LaneVec3<L> e = loadLanes<L>(row, i + 1);
        const LaneVec3<L> sum = {((a.x + b.x) + d.x) + e.x, ((a.y + b.y) + d.y) + e.y,
                                 ((a.z + b.z) + d.z) + e.z};
        storeLanes<L>(normals, i, normalisedLanes<L>(sum));
    }
}

// Copies the first count elements of a row into a row of Vec3: whole vectors as triples,
// the last few one by one.
template <class L>
void interleaveRowLanes(LaneRow row, Vec3* out, int count) {
    int i = 0;
    for (; i + L::width <= count; i += L::width) {
        L::storeTriples(&out[i].x, L::load(row.x + i), L::load(row.y + i), L::load(row.z + i));
    }
    for (; i < count; ++i) out[i] = Vec3{row.x[i], row.y[i], row.z[i]};
}

// valueNoise3 with smoothLerp at each point, without the cache.
template <class L>
void valueNoiseRowLanes(LaneRow points, float* values, int count) {
    const HashFactors<L> factors = hashFactorsOf<L>();
    for (int i = 0; i < count; i += L::width) {
        const LaneVec3<L> q = loadLanes<L>(points, i);
        const typename L::Float p[3] = {q.x, q.y, q.z};
        L::store(values + i, valueNoiseLanes<L>(factors, p));
    }
}
