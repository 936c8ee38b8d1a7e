// The 4-lane NEON lane path on AArch64: the row kernels of face_lanes.h built over the NEON
// lane type. Advanced SIMD is part of the AArch64 base architecture, so this file needs no
// flag or pragma of its own; buildFaceGrid still takes it only after the check of
// lane_path.cpp.
#include "planet/exact_arithmetic.h"
#include "planet/lane_kernels.h"

#if PLANET_NEON_LANES

#include "planet/lanes_neon.h"
#include "planet/noise_lanes.h"
#include "planet/cell_cache_lanes.h"
#include "planet/face_lanes.h"

// Constant initialisation: no code of this file runs before the check.
const LaneKernels neonKernels = {neonLanes, samplePositionsLanes<NeonLanes>,
    quadNormalsLanes<NeonLanes>, vertexNormalsLanes<NeonLanes>, interleaveRowLanes<NeonLanes>,
    valueNoiseRowLanes<NeonLanes>};

#endif
