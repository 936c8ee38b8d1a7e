#pragma once

#include "planet/face_layout.h"

// The reference that planet_bench sets the lane paths against: a face sampled the plain
// way, point by point, each sample's six octaves one after the other through valueNoise3
// (so its one-cell cache rarely holds), then the quad and vertex normals, the same
// arithmetic in the same order as buildFaceGrid, so the same bits.
void buildReferenceFaceGrid(int nx, int ny, int nz, FaceGrid& grid);
