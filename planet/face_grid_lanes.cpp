#include "planet/exact_arithmetic.h"

#include "planet/face_grid_lanes.h"

#include <initializer_list>

// The lane-padded work rows of one face, component by component: every grid row starts at
// a multiple of laneRowStride, and each grid ends with a vector's worth of slack, since the
// kernels read one element past a row and whole vectors past its end.
struct FaceLaneRows {
    float points[3][laneRowStride];
    float positions[3][faceSampleCount * laneRowStride + widestLanes];
    float quadNormals[3][faceQuadCount * laneRowStride + widestLanes];
    float vertexNormals[3][laneRowStride];
};

// The one set of work rows of the process, allocated once like the face grid.
static FaceLaneRows faceLaneRows;

// Row r of a padded grid.
template <int size>
static LaneRowOut rowOf(float (&grid)[3][size], int r) {
    const int start = r * laneRowStride;
    return LaneRowOut{grid[0] + start, grid[1] + start, grid[2] + start};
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

// Samples the face with the given axes into grid through the row kernels of a vector
// path: the same bits as the scalar sampler, a vector of elements at a time.
void buildFaceGridLanes(const LaneKernels& kernels, const FaceAxes& axes, FaceGrid& grid) {
    FaceLaneRows& w = faceLaneRows;
    const LaneRow points = {w.points[0], w.points[1], w.points[2]};

    const int sampleLanes = wholeVectors(faceSampleCount, kernels.lanes);
    for (int r = 0; r < faceSampleCount; ++r) {
        fillPointRow(axes, r, sampleLanes);
        const LaneRowOut p = rowOf(w.positions, r);
        kernels.samplePositions(points, p, sampleLanes);
        kernels.interleaveRow(reading(p), grid.positions[r], faceSampleCount);
    }

    // Quad normals: the four corner quads enclose no area and get the zero vector, in the
    // work rows too, before any vertex normal reads them.
    const int quadLanes = wholeVectors(faceQuadCount, kernels.lanes);
    const int last = faceQuadCount - 1;
    for (int r = 0; r < faceQuadCount; ++r) {
        const LaneRowOut n = rowOf(w.quadNormals, r);
        kernels.quadNormals(reading(rowOf(w.positions, r)), reading(rowOf(w.positions, r + 1)), n,
                            quadLanes);
        if (r == 0 || r == last) {
            for (float* component : {n.x, n.y, n.z}) component[0] = component[last] = 0.0f;
        }
        kernels.interleaveRow(reading(n), grid.quadNormals[r], faceQuadCount);
    }

    const int vertexLanes = wholeVectors(faceVertexCount, kernels.lanes);
    const LaneRowOut v = {w.vertexNormals[0], w.vertexNormals[1], w.vertexNormals[2]};
    for (int r = 0; r < faceVertexCount; ++r) {
        kernels.vertexNormals(reading(rowOf(w.quadNormals, r)),
                              reading(rowOf(w.quadNormals, r + 1)), v, vertexLanes);
        kernels.interleaveRow(reading(v), grid.vertexNormals[r], faceVertexCount);
    }
}
