#pragma once

#include <cstdint>
#include <cstring>

#include "planet/face_grid.h"

// The six faces of the planet in build order, each built once for the whole test run.
struct PlanetFaces {
    int normals[6][3];
    FaceGrid grids[6];
};

// Builds the six faces on first use and keeps them until the tests end.
const PlanetFaces& planetFaces();

// Slot of the face with outward normal along axis with the given sign.
int faceSlot(int axis, int sign);

// The bit pattern of a float.
inline uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// True when both vectors have the same bits in every component.
inline bool sameBits(const Vec3& a, const Vec3& b) {
    return floatBits(a.x) == floatBits(b.x) && floatBits(a.y) == floatBits(b.y) &&
           floatBits(a.z) == floatBits(b.z);
}
