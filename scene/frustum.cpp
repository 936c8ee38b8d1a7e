#include "scene/frustum.h"

#include <cmath>

#include "platform/win32.h"

FrustumPlanes frustumPlanes;

namespace {

// Working storage of the extraction, column-major, each column on a 16-byte boundary.
alignas(16) float modelViewMatrix[16];
alignas(16) float projectionMatrix[16];

// Row 3 of m plus sign times row `row`, component by component.
Plane combineRows(const float m[16], int row, float sign) {
    Plane p;
    p.a = m[3] + sign * m[row];
    p.b = m[7] + sign * m[4 + row];
    p.c = m[11] + sign * m[8 + row];
    p.d = m[15] + sign * m[12 + row];
    return p;
}

// Scales the plane so that its normal has unit length.
Plane normalisePlane(Plane p) {
    float s = 1.0f / std::sqrt((p.a * p.a + p.b * p.b) + p.c * p.c);
    p.a = p.a * s;
    p.b = p.b * s;
    p.c = p.c * s;
    p.d = p.d * s;
    return p;
}

}  // namespace

// Builds the six normalised planes of projection × modelView (both column-major).
void buildFrustumPlanes(const float modelView[16], const float projection[16], FrustumPlanes* planes) {
    // Column c of the product: the sum over k of modelView[4c + k] times column k of projection.
    alignas(16) float combined[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            combined[4 * c + r] = modelView[4 * c] * projection[r] + modelView[4 * c + 1] * projection[4 + r] +
                                  modelView[4 * c + 2] * projection[8 + r] +
                                  modelView[4 * c + 3] * projection[12 + r];
        }
    }
    planes->planes[rightPlane] = normalisePlane(combineRows(combined, 0, -1.0f));
    planes->planes[leftPlane] = normalisePlane(combineRows(combined, 0, 1.0f));
    planes->planes[bottomPlane] = normalisePlane(combineRows(combined, 1, 1.0f));
    planes->planes[topPlane] = normalisePlane(combineRows(combined, 1, -1.0f));
    planes->planes[farPlane] = normalisePlane(combineRows(combined, 2, -1.0f));
    planes->planes[nearPlane] = normalisePlane(combineRows(combined, 2, 1.0f));
}

// Reads the current model-view and projection matrices and rewrites frustumPlanes.
void extractFrustumPlanes() {
    glGetFloatv(GL_MODELVIEW_MATRIX, modelViewMatrix);
    glGetFloatv(GL_PROJECTION_MATRIX, projectionMatrix);
    buildFrustumPlanes(modelViewMatrix, projectionMatrix, &frustumPlanes);
}

// Tests a sphere against planes; false as soon as it lies wholly outside one of them.
bool sphereInPlanes(const FrustumPlanes& planes, const Vec3& centre, float radius) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes.planes[i];
        float dist = (((p.a * centre.x + p.b * centre.y) + p.c * centre.z) + p.d) /
                     std::sqrt((p.a * p.a + p.b * p.b) + p.c * p.c);
        // A distance of exactly -radius still touches; NaN fails the comparison.
        if (!(dist >= -radius)) {
            return false;
        }
    }
    return true;
}

// Tests a sphere against frustumPlanes.
bool sphereVisible(const Vec3& centre, float radius) {
    return sphereInPlanes(frustumPlanes, centre, radius);
}
