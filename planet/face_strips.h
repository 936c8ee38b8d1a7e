#pragma once

// Packing a face into triangle strips: the interleaved vertex record, the six faces' GL
// buffer names and counts, the restart index, the closed-form counts and the packer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/vec3.h"
#include "planet/face_grid.h"

// One vertex of a face's vertex buffer: normal at byte 0, position at byte 12, stride 24.
struct ChunkVertex {
    Vec3 normal;
    Vec3 position;
};

static_assert(sizeof(ChunkVertex) == 24, "ChunkVertex is 24 bytes without padding");
static_assert(offsetof(ChunkVertex, normal) == 0, "the normal array starts at byte 0");
static_assert(offsetof(ChunkVertex, position) == 12, "the vertex array starts at byte 12");

// The GL buffer names of the six faces and the counts shared by all of them.
struct FaceBuffers {
    uint32_t vertexBuffers[6];  // vertex buffer of face slot 0 to 5
    uint32_t indexBuffers[6];   // index buffer of face slot 0 to 5
    int32_t indexCount;         // indices in every face's index buffer
    int32_t vertexCount;        // ChunkVertex records in every face's vertex buffer
};

// The one record of face buffers of the process.
extern FaceBuffers faceBuffers;

// Index that separates strips when primitive restart is on.
constexpr uint16_t restartIndex = 0xFFFF;

// A face packed for drawing: the strip index list and the interleaved vertex array.
struct FaceArrays {
    std::vector<uint16_t> indices;
    std::vector<ChunkVertex> vertices;
};

// Vertices of one face cut into strips of stripWidth quads (stripWidth >= 1).
int32_t stripVertexCount(int32_t stripWidth);

// Indices of one face cut into strips of stripWidth quads, joined by restart or degenerates.
int32_t stripIndexCount(int32_t stripWidth, bool restart);

// Packs a completely built face into strips of stripWidth quads joined by the restart index
// (restart true) or by degenerate triangles; writes both counts into faceBuffers first.
// Precondition: stripWidth >= 2 (the caller refuses smaller widths; a smaller width aborts).
// Aborts when the walk does not meet the counts.
FaceArrays buildFaceStrips(const FaceGrid& grid, int32_t stripWidth, bool restart);
