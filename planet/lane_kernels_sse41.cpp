// The 4-lane SSE4.1 lane path: the row kernels of face_lanes.h built for SSE4.1. Only this
// file's functions use SSE4.1; buildFaceGrid reaches them only after the CPU check of
// lane_path.cpp. The instruction set comes from a pragma rather than a compiler flag, so
// no other code of the file and no inline function shared with other files is built for
// SSE4.1; FMA stays off (it is a separate instruction set, and -ffp-contract=off holds).
#include "planet/exact_arithmetic.h"
#include "planet/lane_kernels.h"

#if PLANET_X86_LANES

#include <smmintrin.h>

#include <cstdint>

// Every shared header first, so that none of its declarations falls under the pragma.
#include "planet/face_layout.h"
#include "planet/value_noise.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse4.1"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("sse4.1")
#endif

#include "planet/lanes_sse41.h"
#include "planet/noise_lanes.h"
#include "planet/cell_cache_lanes.h"
#include "planet/face_lanes.h"

// Constant initialisation: no code of this file runs before the CPU check.
const LaneKernels sse41Kernels = {sse41Lanes, samplePositionsLanes<Sse41Lanes>,
    quadNormalsLanes<Sse41Lanes>, vertexNormalsLanes<Sse41Lanes>, interleaveRowLanes<Sse41Lanes>,
    valueNoiseRowLanes<Sse41Lanes>};

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

#endif
