#pragma once

// Vec3, the one small vector type every part of the program shares.

// Three consecutive single-precision floats: positions, normals, directions, axes.
struct Vec3 {
    float x, y, z;
};

static_assert(sizeof(Vec3) == 12, "Vec3 is three packed floats");
