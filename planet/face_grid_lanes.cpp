#include "planet/exact_arithmetic.h"

#include "planet/face_grid_lanes.h"

#include <initializer_list>

// The lane-padded work rows of one face, component by component: the point row, and two
// rows each of positions and of quad normals, used in turn as the face is built row by row
// (a quad row needs two position rows, a vertex row two quad rows). Every row has a
// vector's worth of slack, since the kernels read one element past a row and whole vectors
// past its end. Rows instead of whole grids keep the memory a face passes through small:
// the first face of the process does not fault in a megabyte of work grids.
constexpr int laneRowLength = laneRowStride + widestLanes;
struct FaceLaneRows {
    float points[3][laneRowLength];
    float positions[2][3][laneRowLength];
    float quadNormals[2][3][laneRowLength];
    float vertexNormals[3][laneRowLength];
};

// The one set of work rows of the process, allocated once like the face grid.
static FaceLaneRows faceLaneRows;

// One of the work rows, for writing.
static LaneRowOut rowOf(float (&row)[3][laneRowLength]) {
    return LaneRowOut{row[0], row[1], row[2]};
}

// The same row, for reading.
static LaneRow reading(const LaneRowOut& row) {
    return LaneRow{row.x, row.y, row.z};
}

// The tangent coordinate and the border flag of every sample index of a padded row;
// padding indices repeat the last sample, so that every lane holds a real point.
struct SampleIndexTable {
    float tangent[laneRowStride];
    int border[laneRowStride];
};

// The table, filled on first use.
static const SampleIndexTable& sampleIndexTable() {
    static SampleIndexTable table;
    static bool filled = false;
    if (!filled) {
        for (int c = 0; c < laneRowStride; ++c) {
            const int g = c < faceSampleCount ? c : faceSampleCount - 1;
            table.tangent[c] = tangentCoordinate(g);
            table.border[c] = borderOf(g);
        }
        filled = true;
    }
    return table;
}

// Fills the point row of grid row r with the sample points of the scalar sampler.
static void fillPointRow(const FaceAxes& axes, int r, int count) {
    const SampleIndexTable& table = sampleIndexTable();
    float* normal = faceLaneRows.points[axes.normalAxis];
    float* u = faceLaneRows.points[axes.uAxis];
    float* v = faceLaneRows.points[axes.vAxis];
    const int plane = 100 - borderOf(r);
    const float rowTangent = tangentCoordinate(r);
    for (int c = 0; c < count; ++c) {
        normal[c] = static_cast<float>(axes.sign * (plane - table.border[c]));
        u[c] = rowTangent;
        v[c] = table.tangent[c];
    }
}

// Quad normal row q from the position rows q and q + 1 into its work row and the grid: the
// four corner quads enclose no area and get the zero vector, in the work row too, before
// any vertex normal reads them.
static void buildQuadRow(const LaneKernels& kernels, int q, FaceGrid& grid) {
    FaceLaneRows& w = faceLaneRows;
    const LaneRowOut n = rowOf(w.quadNormals[q & 1]);
    kernels.quadNormals(reading(rowOf(w.positions[q & 1])),
                        reading(rowOf(w.positions[(q + 1) & 1])), n,
                        wholeVectors(faceQuadCount, kernels.lanes));
    const int last = faceQuadCount - 1;
    if (q == 0 || q == last) {
        for (float* component : {n.x, n.y, n.z}) component[0] = component[last] = 0.0f;
    }
    kernels.interleaveRow(reading(n), grid.quadNormals[q], faceQuadCount);
}

// Vertex normal row v from the quad rows v and v + 1 into the grid.
static void buildVertexRow(const LaneKernels& kernels, int v, FaceGrid& grid) {
    FaceLaneRows& w = faceLaneRows;
    const LaneRowOut n = rowOf(w.vertexNormals);
    kernels.vertexNormals(reading(rowOf(w.quadNormals[v & 1])),
                          reading(rowOf(w.quadNormals[(v + 1) & 1])), n,
                          wholeVectors(faceVertexCount, kernels.lanes));
    kernels.interleaveRow(reading(n), grid.vertexNormals[v], faceVertexCount);
}

// Samples the face with the given axes into grid through the row kernels of a vector
// path: the same bits as the scalar sampler, a vector of elements at a time. Row r of
// positions is followed by quad row r - 1 and vertex row r - 2, as soon as their inputs
// are there.
void buildFaceGridLanes(const LaneKernels& kernels, const FaceAxes& axes, FaceGrid& grid) {
    FaceLaneRows& w = faceLaneRows;
    const LaneRow points = {w.points[0], w.points[1], w.points[2]};
    const int sampleLanes = wholeVectors(faceSampleCount, kernels.lanes);
    for (int r = 0; r < faceSampleCount; ++r) {
        fillPointRow(axes, r, sampleLanes);
        const LaneRowOut p = rowOf(w.positions[r & 1]);
        kernels.samplePositions(points, p, sampleLanes);
        kernels.interleaveRow(reading(p), grid.positions[r], faceSampleCount);
        if (r >= 1) buildQuadRow(kernels, r - 1, grid);
        if (r >= 2) buildVertexRow(kernels, r - 2, grid);
    }
}
