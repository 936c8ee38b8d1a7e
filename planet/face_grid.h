#pragma once

// The point-by-point face sampler: the process's one face grid, the axes and order of the
// cube's six faces, the relief radius above a direction, and buildFaceGrid, which fills the
// grid through the selected lane path.

#include "planet/face_layout.h"

// The one face grid of the process, overwritten by every buildFaceGrid.
extern FaceGrid faceGrid;

// Axes of the face with outward normal (nx, ny, nz); exactly one component is +1 or -1.
FaceAxes faceAxesOf(int nx, int ny, int nz);

// The outward normals of the six faces in build order: -x, -y, -z, +z, +y, +x.
void listCubeFaces(int faces[6][3]);

// Displaced radius above a unit direction; stores the six octave values when octaves is set.
float reliefRadius(const Vec3& direction, float octaves[6]);

// Samples the face with outward normal (nx, ny, nz) into faceGrid (one component +1 or -1).
void buildFaceGrid(int nx, int ny, int nz);
