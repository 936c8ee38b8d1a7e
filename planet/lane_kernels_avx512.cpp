// The 16-lane AVX-512 lane path: the row kernels of face_lanes.h built for AVX-512 F, BW,
// DQ and VL. This file is the only one built with those instruction sets (CMake gives it
// -mavx512f -mavx512bw -mavx512dq -mavx512vl; a build without them, such as one that copies
// the sources, gets the same through a pragma), and buildFaceGrid reaches its functions only
// after the CPU and XCR0 check of lane_path.cpp. Nothing here has external linkage but the
// kernel table, which is constant-initialised, so no code of the file runs before that
// check. FMA stays off: no FMA intrinsic, and -ffp-contract=off holds (exact_arithmetic.h).
#include "planet/exact_arithmetic.h"
#include "planet/lane_kernels.h"

#if PLANET_X86_LANES

// Every shared header first, so that none of its declarations falls under the pragma.
#include "planet/face_layout.h"
#include "planet/value_noise.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__) && defined(__AVX512VL__)
#define PLANET_AVX512_FLAGS_GIVEN 1
#else
#define PLANET_AVX512_FLAGS_GIVEN 0
#endif
#if !PLANET_AVX512_FLAGS_GIVEN
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512dq,avx512vl"))), \
                             apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl")
#endif
#endif

// GCC 12's AVX-512 intrinsics start some results from a deliberately undefined register
// (__Y = __Y), which its uninitialized checks take for a fault in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "planet/lanes_avx512.h"
#include "planet/noise_lanes.h"
#include "planet/cell_cache_lanes.h"
#include "planet/face_lanes.h"

// Constant initialisation: no code of this file runs before the CPU check.
const LaneKernels avx512Kernels = {avx512Lanes, samplePositionsLanes<Avx512Lanes>,
    quadNormalsLanes<Avx512Lanes>, vertexNormalsLanes<Avx512Lanes>,
    interleaveRowLanes<Avx512Lanes>, valueNoiseRowLanes<Avx512Lanes>};

#if !PLANET_AVX512_FLAGS_GIVEN
#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
#endif

#endif
