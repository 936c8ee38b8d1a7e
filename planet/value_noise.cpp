#include "planet/exact_arithmetic.h"

#include "planet/value_noise.h"

NoiseCache noiseCache = {false, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};

// foldMultiply as a constant expression, so that the compiler can build the term table.
static constexpr uint32_t foldProduct(uint32_t a, uint32_t b) {
    return a * b + (a >> 16) * (b >> 16) + (((a >> 17) * ((b & 0xFFFFu) >> 1)) >> 14) +
           ((((a & 0xFFFFu) >> 1) * (b >> 17)) >> 14);
}

// Low word of a * b plus an estimate of its high word built from 16-bit halves (mod 2^32).
uint32_t foldMultiply(uint32_t a, uint32_t b) {
    return foldProduct(a, b);
}

// The lattice coordinates whose per-axis terms come from the table: cells in
// [-axisTermReach, axisTermReach), whose corners lie in [-axisTermReach, axisTermReach].
// Every cell of the planet's octaves lies within 151 of the origin.
constexpr int32_t axisTermReach = 160;
constexpr int axisTermCount = 2 * axisTermReach + 1;

// The per-axis fold products of the table's coordinates: entry c + axisTermReach of axis k
// holds the add and xor terms of coordinate c.
struct AxisTermTable {
    uint32_t add[3][axisTermCount];
    uint32_t mix[3][axisTermCount];
};

// Every per-axis term of the table's coordinates, each computed once.
static constexpr AxisTermTable axisTermTableOf() {
    AxisTermTable table = {};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < axisTermCount; ++i) {
            const uint32_t c = static_cast<uint32_t>(i - axisTermReach);
            table.add[k][i] = foldProduct(noiseAddMultipliers[k], c);
            table.mix[k][i] = foldProduct(noiseXorMultipliers[k], c);
        }
    }
    return table;
}

// The table, built by the compiler.
static constexpr AxisTermTable axisTerms = axisTermTableOf();

// True when the table holds the terms of every corner of the cell.
static inline bool cellInAxisTable(const int32_t cell[3]) {
    for (int k = 0; k < 3; ++k) {
        if (cell[k] < -axisTermReach || cell[k] >= axisTermReach) return false;
    }
    return true;
}

// The twelve per-axis fold products of a cell: add terms x0 x1 y0 y1 z0 z1, then xor
// terms in the same order (0 the cell's coordinate, 1 the next one, modulo 2^32).
static inline void axisTermsOf(const int32_t cell[3], uint32_t term[12]) {
    if (cellInAxisTable(cell)) {
        for (int k = 0; k < 3; ++k) {
            const int i = cell[k] + axisTermReach;
            term[2 * k] = axisTerms.add[k][i];
            term[2 * k + 1] = axisTerms.add[k][i + 1];
            term[6 + 2 * k] = axisTerms.mix[k][i];
            term[6 + 2 * k + 1] = axisTerms.mix[k][i + 1];
        }
        return;
    }
    // Laid out so the compiler can do them side by side.
    uint32_t multiplier[12];
    uint32_t coordinate[12];
    for (int k = 0; k < 3; ++k) {
        for (int o = 0; o < 2; ++o) {
            const uint32_t c = static_cast<uint32_t>(cell[k]) + static_cast<uint32_t>(o);
            multiplier[2 * k + o] = noiseAddMultipliers[k];
            multiplier[6 + 2 * k + o] = noiseXorMultipliers[k];
            coordinate[2 * k + o] = c;
            coordinate[6 + 2 * k + o] = c;
        }
    }
    for (int i = 0; i < 12; ++i) term[i] = foldProduct(multiplier[i], coordinate[i]);
}

// Hashes the eight corners of a lattice cell, in corner order.
void computeCornerHashes(const int32_t cell[3], uint32_t hashes[8]) {
    uint32_t term[12];
    axisTermsOf(cell, term);
    const uint32_t* addTerm = term;
    const uint32_t* xorTerm = term + 6;

    uint32_t mixed[8];
    uint32_t added[8];
    for (int m = 0; m < 8; ++m) {
        const int bx = m & 1, by = 2 + ((m >> 1) & 1), bz = 4 + ((m >> 2) & 1);
        mixed[m] = noiseHashBias ^ xorTerm[bx] ^ xorTerm[by] ^ xorTerm[bz];
        added[m] = addTerm[bx] + addTerm[by] + addTerm[bz];
    }
    for (int m = 0; m < 8; ++m) hashes[m] = foldProduct(mixed[m], noiseFinalMultiplier) + added[m];
}

// Maps a corner hash onto [-1, 1]: 0 gives -1, 0x80000000 gives 0, the top hashes give 1.
float cornerValue(uint32_t hash) {
    // 2 / 4294967295.0f is 2^-31 exactly, since the divisor rounds to 2^32.
    return static_cast<float>(hash) * 0x1p-31f - 1.0f;
}

// The weight t^2 (3 - 2t) of smoothLerp, in single precision and in this order.
static inline float smoothWeight(float t) {
    const float s = t * t;
    const float w = (-2.0f * t) + 3.0f;
    return s * w;
}

// Smooth blend a + (b - a) * t^2 (3 - 2t), the interpolator of the planet.
float smoothLerp(const float& lower, const float& upper, const float& t) {
    return lower + (upper - lower) * smoothWeight(t);
}

// Largest integer not above p, for finite p below 2^63 in magnitude.
static inline int64_t floorToInteger(float p) {
    int64_t f = static_cast<int64_t>(p);
    if (p < 0.0f && static_cast<float>(f) != p) f -= 1;
    return f;
}

// Points noiseCache at the given cell, hashing its corners unless it holds them already.
static inline void loadCellCorners(const int32_t cell[3]) {
    if (noiseCache.valid && noiseCache.cell[0] == cell[0] && noiseCache.cell[1] == cell[1] &&
        noiseCache.cell[2] == cell[2]) {
        return;
    }
    uint32_t hashes[8];
    computeCornerHashes(cell, hashes);
    for (int k = 0; k < 3; ++k) noiseCache.cell[k] = cell[k];
    noiseCache.valid = true;
    for (int m = 0; m < 8; ++m) noiseCache.corners[m] = cornerValue(hashes[m]);
}

// Lattice value noise in [-1, 1] at a point; reads and updates noiseCache (not re-entrant).
float valueNoise3(const Vec3& point, Interpolator interpolate) {
    const float p[3] = {point.x, point.y, point.z};
    int32_t cell[3];
    float fraction[3];
    for (int k = 0; k < 3; ++k) {
        const int64_t f = floorToInteger(p[k]);
        cell[k] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(f)));
        fraction[k] = p[k] - static_cast<float>(f);
    }
    loadCellCorners(cell);
    const float* corners = noiseCache.corners;

    if (interpolate == smoothLerp) {
        // smoothLerp inlined: each axis's weight is the same for all its blends, so it is
        // taken once; every blend computes exactly what a smoothLerp call would.
        const float wz = smoothWeight(fraction[2]);
        const float wy = smoothWeight(fraction[1]);
        const float wx = smoothWeight(fraction[0]);
        float v[4];
        for (int i = 0; i < 4; ++i) v[i] = corners[i] + (corners[i + 4] - corners[i]) * wz;
        const float v0 = v[0] + (v[2] - v[0]) * wy;
        const float v1 = v[1] + (v[3] - v[1]) * wy;
        return v0 + (v1 - v0) * wx;
    }

    // Any other interpolator blends a working copy in place: z first, then y, then x.
    float v[8];
    for (int m = 0; m < 8; ++m) v[m] = corners[m];
    for (int i = 0; i < 4; ++i) v[i] = interpolate(v[i], v[i + 4], fraction[2]);
    for (int i = 0; i < 2; ++i) v[i] = interpolate(v[i], v[i + 2], fraction[1]);
    v[0] = interpolate(v[0], v[1], fraction[0]);
    return v[0];
}
