#pragma once

// View-frustum culling: the plane and frustum records, the current frame's planes, and the
// functions that build them and test a bounding sphere against them.

#include "common/vec3.h"

// A plane a·x + b·y + c·z + d = 0; the inner side is where the expression is >= 0.
struct alignas(16) Plane {
    float a, b, c, d;
};

// Where each plane sits in FrustumPlanes (the order is fixed).
enum FrustumPlaneIndex {
    rightPlane = 0,
    leftPlane = 1,
    bottomPlane = 2,
    topPlane = 3,
    farPlane = 4,
    nearPlane = 5,
};

// The six normalised planes of the view frustum: right, left, bottom, top, far, near.
struct FrustumPlanes {
    Plane planes[6];
};

static_assert(sizeof(Plane) == 16, "a plane is four packed floats");
static_assert(sizeof(FrustumPlanes) == 96, "six planes one after the other");

// The planes of the current frame, rewritten by extractFrustumPlanes.
extern FrustumPlanes frustumPlanes;

// Builds the six normalised planes of projection × modelView (both column-major).
void buildFrustumPlanes(const float modelView[16], const float projection[16], FrustumPlanes* planes);

// Reads the current model-view and projection matrices and rewrites frustumPlanes.
void extractFrustumPlanes();

// Tests a sphere against planes; false as soon as it lies wholly outside one of them.
bool sphereInPlanes(const FrustumPlanes& planes, const Vec3& centre, float radius);

// Tests a sphere against frustumPlanes.
bool sphereVisible(const Vec3& centre, float radius);
