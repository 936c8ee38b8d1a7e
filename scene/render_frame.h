#pragma once

// One frame of the scene: the three planet copies and their circling light, the glyph lists'
// base, the projection helpers, and the functions that draw the planet and a whole frame.

#include <cstdint>

#include "common/vec3.h"

// One drawn copy of the planet: its light, its place and its turn.
struct PlanetInstance {
    float lightX;         // x component of the light direction set before the copy
    Vec3 translation;     // also the centre of the copy's bounding sphere
    float rotationAngle;  // degrees
    Vec3 rotationAxis;    // not normalised
};

// Radius of every copy's bounding sphere.
constexpr float planetBoundingRadius = 110.0f;

// Angle of the light direction in the y-z plane, radians in [0, 2π).
extern float lightAngle;
// The three copies drawn every frame, in order; the first is drawn untransformed.
extern const PlanetInstance planetInstances[3];
// First of the 256 glyph display lists; 0 until the driver creates them.
extern uint32_t fontListBase;

// Loads a perspective projection from the viewport's aspect; leaves an identity model-view current.
void setPerspective(double nearPlane, double farPlane, double fovY);

// Loads identity into both matrices; leaves the model-view matrix current.
void setIdentityTransforms();

// Draws the six face buffers with the current model-view matrix.
void drawPlanet();

// Draws one frame, moves the camera, swaps the buffers and closes the frame's timing.
void renderFrame();
