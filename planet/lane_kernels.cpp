#include "planet/exact_arithmetic.h"

#include "planet/lane_kernels.h"

#include "planet/value_noise.h"

// The kernels of a vector path, or null for the scalar path and for paths not built in.
const LaneKernels* laneKernelsOf(LanePath path) {
#if PLANET_X86_LANES
    if (path == sse41LanePath) return &sse41Kernels;
    if (path == avx2LanePath) return &avx2Kernels;
    if (path == avx512LanePath) return &avx512Kernels;
#endif
#if PLANET_NEON_LANES
    if (path == neonLanePath) return &neonKernels;
#endif
    (void)path;
    return nullptr;
}

// valueNoise3 with smoothLerp at count points through a path, without the noise cache;
// coordinates below 2^31 in magnitude. The scalar path calls valueNoise3 itself.
void valueNoiseOnPath(LanePath path, const Vec3* points, float* values, int count) {
    const LaneKernels* kernels = laneKernelsOf(path);
    if (!kernels) {
        for (int i = 0; i < count; ++i) values[i] = valueNoise3(points[i], smoothLerp);
        return;
    }
    // One padded vector at a time; padding lanes repeat the last point.
    float x[widestLanes], y[widestLanes], z[widestLanes], out[widestLanes];
    for (int i = 0; i < count; i += kernels->lanes) {
        for (int l = 0; l < kernels->lanes; ++l) {
            const Vec3& p = points[i + l < count ? i + l : count - 1];
            x[l] = p.x;
            y[l] = p.y;
            z[l] = p.z;
        }
        kernels->valueNoise(LaneRow{x, y, z}, out, kernels->lanes);
        for (int l = 0; l < kernels->lanes && i + l < count; ++l) values[i + l] = out[l];
    }
}
