#pragma once

// The planet's lattice value noise: the corner hashes and values, the interpolator, the
// one-cell noise cache and valueNoise3.

#include <cstdint>

#include "common/vec3.h"

// Blends the value at the lower end with the value at the upper end by the fraction t.
using Interpolator = float (*)(const float& lower, const float& upper, const float& t);

// The corner values of the lattice cell that last computed its corners.
struct NoiseCache {
    bool valid;         // false until the first call has filled the record
    int32_t cell[3];    // lattice cell whose corners are held
    float corners[8];   // corner values in corner order (x bit 1, y bit 2, z bit 4)
};

// The one cache shared by every noise call of the process.
extern NoiseCache noiseCache;

// Hash multipliers for the per-axis terms, indexed x, y, z.
inline constexpr uint32_t noiseAddMultipliers[3] = {0xB635C513u, 0xC2E4F0D1u, 0x9E6E5D39u};
inline constexpr uint32_t noiseXorMultipliers[3] = {0xF0A5196Du, 0x9B8B9725u, 0x92E98A37u};
constexpr uint32_t noiseHashBias = 0xDCD8E8B9u;
constexpr uint32_t noiseFinalMultiplier = 0xA3BC49C3u;

// Low word of a * b plus an estimate of its high word built from 16-bit halves (mod 2^32).
uint32_t foldMultiply(uint32_t a, uint32_t b);

// Hashes the eight corners of a lattice cell, in corner order.
void computeCornerHashes(const int32_t cell[3], uint32_t hashes[8]);

// Maps a corner hash onto [-1, 1]: 0 gives -1, 0x80000000 gives 0, the top hashes give 1.
float cornerValue(uint32_t hash);

// Smooth blend a + (b - a) * t^2 (3 - 2t), the interpolator of the planet.
float smoothLerp(const float& lower, const float& upper, const float& t);

// Lattice value noise in [-1, 1] at a point; reads and updates noiseCache (not re-entrant).
// Coordinates must be finite and below 2^63 in magnitude.
float valueNoise3(const Vec3& point, Interpolator interpolate);
