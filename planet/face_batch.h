#pragma once

#include "planet/batch_kernels.h"
#include "planet/face_grid.h"

// Samples the face with the given axes into faceGrid through the row kernels of a vector
// path: the same bits as the scalar sampler, a vector of elements at a time.
void buildFaceGridBatch(const BatchKernels& kernels, const FaceAxes& axes);

// valueNoise3 with smoothLerp at count points through a path, without the noise cache;
// coordinates below 2^31 in magnitude. The scalar path calls valueNoise3 itself.
void valueNoiseBatch(BatchPath path, const Vec3* points, float* values, int count);
