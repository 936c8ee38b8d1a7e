#include "planet/exact_arithmetic.h"

#include "planet/face_strips.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

FaceBuffers faceBuffers = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 0, 0};

// Quad rows of a face; vertex rows and columns are one more.
static constexpr int32_t faceQuads = faceVertexCount - 1;

// Vertices of one face cut into strips of stripWidth quads (stripWidth >= 1).
int32_t stripVertexCount(int32_t stripWidth) {
    // Every width above the face's quad rows gives the one chunk of a width of 200.
    const int32_t w = std::min(stripWidth, faceQuads);
    const int32_t full = faceQuads / w, rest = faceQuads % w;
    int32_t count = full * (201 * w + 201);
    if (rest > 0) count += 201 * rest + 201;
    return count;
}

// Indices of one face cut into strips of stripWidth quads, joined by restart or degenerates.
int32_t stripIndexCount(int32_t stripWidth, bool restart) {
    const int32_t w = std::min(stripWidth, faceQuads);
    const int32_t full = faceQuads / w, rest = faceQuads % w;
    if (restart) {
        const int32_t count = full * (402 * w + 603);
        return rest > 0 ? count + 402 * rest + 602 : count - 1;
    }
    const int32_t count = full * (402 * w + 804);
    return rest > 0 ? count + 402 * rest + 802 : count - 2;
}

// Packs a completely built face into strips of stripWidth quads joined by the restart index
// (restart true) or by degenerate triangles; writes both counts into faceBuffers first.
FaceArrays buildFaceStrips(const FaceGrid& grid, int32_t stripWidth, bool restart) {
    if (stripWidth < 2) abort();
    faceBuffers.indexCount = stripIndexCount(stripWidth, restart);
    faceBuffers.vertexCount = stripVertexCount(stripWidth);

    FaceArrays arrays;
    arrays.indices.resize(static_cast<size_t>(faceBuffers.indexCount));
    arrays.vertices.resize(static_cast<size_t>(faceBuffers.vertexCount));
    const size_t indexCapacity = arrays.indices.size();
    const size_t vertexCapacity = arrays.vertices.size();
    uint16_t* indices = arrays.indices.data();
    ChunkVertex* vertices = arrays.vertices.data();

    size_t k = 0;  // indices written
    size_t v = 0;  // vertices written
    // Appends one index; a walk that outruns its count stops here and fails the check below.
    auto append = [&](size_t value) {
        if (k < indexCapacity) indices[k] = static_cast<uint16_t>(value);
        ++k;
    };
    // Appends the two indices of one strip vertex in a single store.
    auto appendPair = [&](size_t first, size_t second) {
        if (k + 1 < indexCapacity) {
            const uint16_t pair[2] = {static_cast<uint16_t>(first), static_cast<uint16_t>(second)};
            std::memcpy(indices + k, pair, sizeof pair);
            k += 2;
        } else {
            append(first);
            append(second);
        }
    };
    // Separates two strips: the restart index, or a degenerate pair ending on vertex v.
    auto join = [&]() {
        if (restart) {
            append(restartIndex);
        } else {
            append(k > 0 && k <= indexCapacity ? indices[k - 1] : 0);
            append(v);
        }
    };

    int32_t s = 0;
    int32_t w = stripWidth;
    while (s < faceQuads) {
        w = std::min(w, faceQuads - s);
        for (int32_t j = 0; j <= faceQuads; ++j) {
            for (int32_t i = s; i <= s + w; ++i) {
                if (v < vertexCapacity) {
                    vertices[v] =
                        ChunkVertex{grid.vertexNormals[i][j], grid.positions[i + 1][j + 1]};
                }
                appendPair(v, j == 0 ? v : v - static_cast<size_t>(w + 1));
                ++v;
            }
            if (j < faceQuads) join();
        }
        if (s + w < faceQuads) join();
        s += w;
    }

    if (k != static_cast<size_t>(faceBuffers.indexCount)) abort();
    if (v != static_cast<size_t>(faceBuffers.vertexCount)) abort();
    return arrays;
}
