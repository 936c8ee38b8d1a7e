#pragma once

// The shape of a face's grids and the way a face lies in space: what the point-by-point
// sampler (face_grid.h) and the lane path (face_grid_lanes.h) both build on.

#include "common/vec3.h"

// Vertices along each side of a face, and the sample grid with its border ring.
constexpr int faceVertexCount = 201;
constexpr int faceSampleCount = faceVertexCount + 2;
constexpr int faceQuadCount = faceVertexCount + 1;

// The relief: the noise is sampled at 150 times the unit direction, its six octaves are
// summed with the weights below (finest first, the coarsest weighs 1), and the sum is
// scaled by 5 about the base radius 100.
constexpr float octaveBaseScale = 150.0f;
// The scale of octave k against the base point, 1 / 2^k: exact, and a constant, so that no
// sampler divides for it.
constexpr float octaveScales[6] = {1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
constexpr double octaveWeights[5] = {0.03125, 0.0625, 0.125, 0.25, 0.5};
constexpr double reliefScale = 5.0;
constexpr double baseRadius = 100.0;

// The working grids of one cube face, row-major; rows run along uAxis, columns along vAxis.
struct FaceGrid {
    Vec3 positions[faceSampleCount][faceSampleCount];   // displaced samples with a border ring
    Vec3 quadNormals[faceQuadCount][faceQuadCount];     // unit quad normals, zero at the corners
    Vec3 vertexNormals[faceVertexCount][faceVertexCount];  // unit normal of positions(r+1, c+1)
};

// How a face lies in space: its normal axis and sign, and the axes of its rows and columns.
struct FaceAxes {
    int normalAxis;  // 0 = x, 1 = y, 2 = z
    int sign;        // +1 or -1
    int uAxis;       // axis along which the row index runs
    int vAxis;       // axis along which the column index runs
};

// Tangent coordinate of a sample index: -100 to 100, the border indices repeat the edge.
float tangentCoordinate(int g);

// 1 for the border indices 0 and 202, else 0.
int borderOf(int g);
