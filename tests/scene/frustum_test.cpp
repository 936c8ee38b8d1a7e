// Plane extraction and sphere culling, from matrices built here (no GL needed).

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "scene/frustum.h"

namespace {

// Builds culling planes from hand-made matrices and checks which spheres they let through.
// Matrices are in OpenGL's column order, so a translation sits in elements 12 to 14. planesOf runs
// buildFrustumPlanes on a model-view and a projection, and sphereInPlanes tests a centre and
// radius against the result. Identity matrices give exact planes, demoProjection a realistic view.
// Only the last test goes through the shared frustumPlanes.
const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The projection the demo sets every frame: near 1, far 2000, 50 degrees, 4:3.
void demoProjection(float m[16], double aspect = 4.0 / 3.0) {
    const double nearZ = 1.0, farZ = 2000.0, fovY = 50.0;
    // Dividing by 360 halves the angle as it turns it into radians: 50 degrees gives 1 / tan(25
    // degrees), about 2.1445.
    double f = 1.0 / std::tan(fovY * 3.14159265358979323846 / 360.0);
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = float(f / aspect);
    m[5] = float(f);
    // With m[14] this maps near to -1 and far to 1 after the division by w, which m[11] makes
    // equal to -z. At z = -1 the sum is about 1.001 - 2.001 = -1, with w = 1.
    m[10] = float((farZ + nearZ) / (nearZ - farZ));
    m[11] = -1.0f;
    m[14] = float(2.0 * farZ * nearZ / (nearZ - farZ));
}

FrustumPlanes planesOf(const float modelView[16], const float projection[16]) {
    FrustumPlanes planes;
    buildFrustumPlanes(modelView, projection, &planes);
    return planes;
}

struct PlaneCase {
    FrustumPlaneIndex index;
    const char* name;
    Plane expected;
};

TEST(FrustumPlanes, IdentityMatricesGiveTheInwardFacesOfTheUnitCubeInOrder) {
    const PlaneCase cases[] = {
        {rightPlane, "right", {-1, 0, 0, 1}}, {leftPlane, "left", {1, 0, 0, 1}},
        {bottomPlane, "bottom", {0, 1, 0, 1}}, {topPlane, "top", {0, -1, 0, 1}},
        {farPlane, "far", {0, 0, -1, 1}},     {nearPlane, "near", {0, 0, 1, 1}},
    };
    // The view volume is now the cube from -1 to 1. The right plane (-1, 0, 0, 1) gives 1 - x,
    // which is 0 on the face x = 1 and positive inside. These numbers are exact in float, so the
    // test compares for equality.
    FrustumPlanes planes = planesOf(identity, identity);
    for (const PlaneCase& c : cases) {
        const Plane& p = planes.planes[c.index];
        EXPECT_EQ(p.a, c.expected.a) << c.name;
        EXPECT_EQ(p.b, c.expected.b) << c.name;
        EXPECT_EQ(p.c, c.expected.c) << c.name;
        EXPECT_EQ(p.d, c.expected.d) << c.name;
    }
}

TEST(FrustumPlanes, DemoProjectionPlanesAreUnitLengthAndFaceInward) {
    float projection[16];
    demoProjection(projection);
    FrustumPlanes planes = planesOf(identity, projection);
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes.planes[i];
        // A unit normal makes a*x + b*y + c*z + d a true distance, which a comparison with a
        // radius needs.
        EXPECT_NEAR(std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c), 1.0, 1e-6) << i;
        // A point well inside the view lies on the inner side of every plane.
        EXPECT_GT(p.a * 0 + p.b * 0 + p.c * -100.0f + p.d, 0.0f) << i;
    }
    // The order: right leans toward -x, left toward +x, bottom +y, top -y; far faces the eye, near away.
    EXPECT_LT(planes.planes[rightPlane].a, 0.0f);
    EXPECT_GT(planes.planes[leftPlane].a, 0.0f);
    EXPECT_GT(planes.planes[bottomPlane].b, 0.0f);
    EXPECT_LT(planes.planes[topPlane].b, 0.0f);
    EXPECT_NEAR(planes.planes[farPlane].c, 1.0f, 1e-6);
    // The far plane depends on m[10] differing from -1 by only about 0.001, so float rounding is
    // magnified in d and the tolerance is wide.
    EXPECT_NEAR(planes.planes[farPlane].d, 2000.0f, 0.5f);
    EXPECT_NEAR(planes.planes[nearPlane].c, -1.0f, 1e-6);
    EXPECT_NEAR(planes.planes[nearPlane].d, -1.0f, 1e-3f);
}

struct SphereCase {
    const char* what;
    Vec3 centre;
    float radius;
    bool visible;
};

// A sphere is out once its centre lies more than its radius outside one plane. For the far plane,
// z = -2111 gives 2000 - 2111 = -111, past -110, while -2109 gives -109 and stays visible. At z =
// 100 the centre is 101 outside the near plane, still less than 110.
TEST(SphereCulling, DemoProjectionNearAndFar) {
    float projection[16];
    demoProjection(projection);
    // The camera sits at the origin looking down -z (identity model-view).
    const SphereCase cases[] = {
        {"copy 2111 units ahead, beyond far + radius", {0, 0, -2111}, 110, false},
        {"copy 2200 units ahead", {0, 0, -2200}, 110, false},
        {"copy 2109 units ahead still pokes through far", {0, 0, -2109}, 110, true},
        {"copy 1000 units ahead", {0, 0, -1000}, 110, true},
        {"copy 200 units behind the eye", {0, 0, 200}, 110, false},
        {"copy 100 units behind, overlapping the eye", {0, 0, 100}, 110, true},
        {"small sphere between eye and near plane", {0, 0, -0.5f}, 0.25f, false},
        {"copy far off to the right", {3000, 0, -1000}, 110, false},
        {"copy far above", {0, 3000, -1000}, 110, false},
    };
    FrustumPlanes planes = planesOf(identity, projection);
    for (const SphereCase& c : cases) {
        EXPECT_EQ(sphereInPlanes(planes, c.centre, c.radius), c.visible) << c.what;
    }
}

TEST(SphereCulling, ModelViewMovesThePlanesIntoWorldCoordinates) {
    float projection[16];
    demoProjection(projection);
    // The eye moved to z = 600, still looking down -z: a translation by -600 in the model-view.
    float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -600, 1};
    FrustumPlanes planes = planesOf(modelView, projection);
    EXPECT_TRUE(sphereInPlanes(planes, {0, 0, 0}, 110));
    EXPECT_TRUE(sphereInPlanes(planes, {250, 0, 0}, 110));
    EXPECT_FALSE(sphereInPlanes(planes, {0, 0, 600 - 2111}, 110));
    EXPECT_FALSE(sphereInPlanes(planes, {0, 0, 800}, 110));
}

TEST(SphereCulling, IdentityPlanesTouchingNaNAndCorners) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The centre (1.5, 1.5, 0) is 0.5 outside two planes, less than 0.6, so it is accepted
    // although the cube's edge is about 0.707 away: culling may keep a sphere that cannot be seen.
    // Comparisons with NaN are false, so accepting on distance >= -radius rejects NaN, while
    // rejecting on distance < -radius would let it in.
    const SphereCase cases[] = {
        {"touching the right plane from outside (distance exactly -r)", {3, 0, 0}, 2, true},
        {"touching the near plane from outside", {0, 0, -1.5f}, 0.5f, true},
        {"just past touching", {3, 0, 0}, 1.9990234f, false},
        {"outside the corner, but not wholly outside any one plane", {1.5f, 1.5f, 0}, 0.6f, true},
        {"outside the corner and wholly outside the right plane", {1.7f, 1.5f, 0}, 0.6f, false},
        {"NaN centre", {nan, 0, 0}, 1, false},
        {"NaN in the last coordinate", {0, 0, nan}, 1, false},
        {"NaN radius", {0, 0, 0}, nan, false},
    };
    FrustumPlanes planes = planesOf(identity, identity);
    for (const SphereCase& c : cases) {
        EXPECT_EQ(sphereInPlanes(planes, c.centre, c.radius), c.visible) << c.what;
    }
}

TEST(SphereCulling, ACentreInsideIsAlwaysAccepted) {
    float projection[16];
    demoProjection(projection);
    FrustumPlanes perspective = planesOf(identity, projection);
    FrustumPlanes cube = planesOf(identity, identity);
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) {
            for (int k = 0; k <= 10; ++k) {
                Vec3 inCube = {-0.999f + 0.1998f * i, -0.999f + 0.1998f * j, -0.999f + 0.1998f * k};
                EXPECT_TRUE(sphereInPlanes(cube, inCube, 0.0f));
                // Points along rays inside the view cone, between near and far.
                float z = -1.5f - 199.8f * k;
                // x and y scale with depth to stay inside the cone: their ratios reach 0.5 and
                // 0.4, under the limits of about 0.622 and 0.466.
                Vec3 inView = {(-0.5f + 0.1f * i) * -z, (-0.4f + 0.08f * j) * -z, z};
                EXPECT_TRUE(sphereInPlanes(perspective, inView, 0.0f));
            }
        }
    }
}

TEST(SphereCulling, SphereVisibleUsesTheProcessPlanes) {
    // sphereVisible takes no planes and reads frustumPlanes, so they must be built first; they
    // stay changed after this test.
    buildFrustumPlanes(identity, identity, &frustumPlanes);
    EXPECT_TRUE(sphereVisible({0, 0, 0}, 0.5f));
    EXPECT_FALSE(sphereVisible({5, 0, 0}, 0.5f));
}

}  // namespace
