#include "planet/value_noise.h"

NoiseCache noiseCache = {false, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};

const uint32_t noiseAddMultipliers[3] = {0xB635C513u, 0xC2E4F0D1u, 0x9E6E5D39u};
const uint32_t noiseXorMultipliers[3] = {0xF0A5196Du, 0x9B8B9725u, 0x92E98A37u};

// Low word of a * b plus an estimate of its high word built from 16-bit halves (mod 2^32).
uint32_t foldMultiply(uint32_t a, uint32_t b) {
    return a * b + (a >> 16) * (b >> 16) + (((a >> 17) * ((b & 0xFFFFu) >> 1)) >> 14) +
           ((((a & 0xFFFFu) >> 1) * (b >> 17)) >> 14);
}

// Hashes the eight corners of a lattice cell, in corner order.
void computeCornerHashes(const int32_t cell[3], uint32_t hashes[8]) {
    uint32_t addTerm[3][2];
    uint32_t xorTerm[3][2];
    for (int k = 0; k < 3; ++k) {
        for (int o = 0; o < 2; ++o) {
            const uint32_t c = static_cast<uint32_t>(cell[k]) + static_cast<uint32_t>(o);
            addTerm[k][o] = foldMultiply(noiseAddMultipliers[k], c);
            xorTerm[k][o] = foldMultiply(noiseXorMultipliers[k], c);
        }
    }
    for (int m = 0; m < 8; ++m) {
        const int bx = m & 1, by = (m >> 1) & 1, bz = (m >> 2) & 1;
        const uint32_t mixed = noiseHashBias ^ xorTerm[0][bx] ^ xorTerm[1][by] ^ xorTerm[2][bz];
        hashes[m] = foldMultiply(mixed, noiseFinalMultiplier) + addTerm[0][bx] + addTerm[1][by] +
                    addTerm[2][bz];
    }
}

// Maps a corner hash onto [-1, 1]: 0 gives -1, 0x80000000 gives 0, the top hashes give 1.
float cornerValue(uint32_t hash) {
    // 2 / 4294967295.0f is 2^-31 exactly, since the divisor rounds to 2^32.
    return static_cast<float>(hash) * 0x1p-31f - 1.0f;
}

// Smooth blend a + (b - a) * t^2 (3 - 2t), the interpolator of the planet.
float smoothLerp(const float& lower, const float& upper, const float& t) {
    float s = t * t;
    const float w = (-2.0f * t) + 3.0f;
    s = s * w;
    return lower + (upper - lower) * s;
}

// Largest integer not above p, for finite p below 2^63 in magnitude.
static int64_t floorToInteger(float p) {
    int64_t f = static_cast<int64_t>(p);
    if (p < 0.0f && static_cast<float>(f) != p) f -= 1;
    return f;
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

    float v[8];
    if (noiseCache.valid && noiseCache.cell[0] == cell[0] && noiseCache.cell[1] == cell[1] &&
        noiseCache.cell[2] == cell[2]) {
        for (int m = 0; m < 8; ++m) v[m] = noiseCache.corners[m];
    } else {
        uint32_t hashes[8];
        computeCornerHashes(cell, hashes);
        for (int k = 0; k < 3; ++k) noiseCache.cell[k] = cell[k];
        noiseCache.valid = true;
        for (int m = 0; m < 8; ++m) v[m] = noiseCache.corners[m] = cornerValue(hashes[m]);
    }

    for (int i = 0; i < 4; ++i) v[i] = interpolate(v[i], v[i + 4], fraction[2]);
    for (int i = 0; i < 2; ++i) v[i] = interpolate(v[i], v[i + 2], fraction[1]);
    v[0] = interpolate(v[0], v[1], fraction[0]);
    return v[0];
}
