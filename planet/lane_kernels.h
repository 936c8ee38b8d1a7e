#pragma once

// The row kernels of the vector lane paths: the lane-padded row layout, the table of one
// path's kernels, the built-in paths' tables, and noise through a chosen path.

#include "planet/lane_path.h"
#include "planet/face_layout.h"

// Elements of a row of length n rounded up to whole vectors of lanes elements.
constexpr int wholeVectors(int n, int lanes) {
    return (n + lanes - 1) / lanes * lanes;
}

// The widest lane path's lane count, and the length of a lane-padded work row: the 203
// samples of a grid row rounded up to whole vectors of every path.
constexpr int widestLanes = 16;
constexpr int laneRowStride = wholeVectors(faceSampleCount, widestLanes);

// One row of a grid held component by component, for reading.
struct LaneRow {
    const float* x;
    const float* y;
    const float* z;
};

// One row of a grid held component by component, for writing.
struct LaneRowOut {
    float* x;
    float* y;
    float* z;
};

// The row kernels of one lane path. Each handles count elements, a multiple of
// lanes, reading and writing whole vectors; every element computes exactly what the scalar
// sampler computes for it.
struct LaneKernels {
    int lanes;  // elements evaluated side by side
    // Positions from sample points: projection, six noise octaves, relief radius.
    void (*samplePositions)(LaneRow points, LaneRowOut positions, int count);
    // Unit Newell normals of the quads between position rows r and r + 1; reads element
    // count of both rows (the next corner of the last quad).
    void (*quadNormals)(LaneRow row, LaneRow nextRow, LaneRowOut normals, int count);
    // Normalised sums of the four quad normals around each vertex between quad rows r and
    // r + 1; reads element count of both rows.
    void (*vertexNormals)(LaneRow row, LaneRow nextRow, LaneRowOut normals, int count);
    // Copies the first count elements of a row into a row of Vec3 (any count).
    void (*interleaveRow)(LaneRow row, Vec3* out, int count);
    // valueNoise3 with smoothLerp at each point, without the noise cache. Coordinates must
    // be below 2^31 in magnitude.
    void (*valueNoise)(LaneRow points, float* values, int count);
};

#if PLANET_X86_LANES
// The kernels of the 4-lane SSE4.1 path, the 8-lane AVX2 path and the 16-lane AVX-512 path.
extern const LaneKernels sse41Kernels;
extern const LaneKernels avx2Kernels;
extern const LaneKernels avx512Kernels;
#endif
#if PLANET_NEON_LANES
// The kernels of the 4-lane NEON path.
extern const LaneKernels neonKernels;
#endif

// The kernels of a vector path, or null for the scalar path and for paths not built in.
const LaneKernels* laneKernelsOf(LanePath path);

// valueNoise3 with smoothLerp at count points through a path, without the noise cache;
// coordinates below 2^31 in magnitude. The scalar path calls valueNoise3 itself.
void valueNoiseOnPath(LanePath path, const Vec3* points, float* values, int count);
