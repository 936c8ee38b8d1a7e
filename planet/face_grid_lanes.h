#pragma once

// buildFaceGridLanes, the face sampler that runs a vector lane path's row kernels.

#include "planet/face_layout.h"
#include "planet/lane_kernels.h"

// Samples the face with the given axes into grid through the row kernels of a vector
// path: the same bits as the scalar sampler, a vector of elements at a time.
void buildFaceGridLanes(const LaneKernels& kernels, const FaceAxes& axes, FaceGrid& grid);
