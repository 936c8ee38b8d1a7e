#pragma once

// The free camera and the keyboard: the camera record, the key table, the movement
// constants, the lit/unlit switch, the scene's key handler and the per-frame camera update.

#include <cstdint>

#include "common/vec3.h"
#include "platform/win32.h"

// The free camera; the world is z-up.
struct Camera {
    float yaw;        // heading about +z from +x toward +y, kept in [0, 2π)
    float pitch;      // elevation above the x-y plane, clamped to ±1.553343
    Vec3 position;    // eye position
    Vec3 direction;   // unit view direction, recomputed at the start of every frame
};

// One byte per virtual-key code: 1 while the key is down.
struct KeyStates {
    uint8_t down[256];
};

// World units per second for every movement.
constexpr float moveSpeed = 100.0f;
// Turn per frame for a cursor offset of half the screen (70 degrees).
constexpr double lookRange = 1.2217304763960306;
// Threshold of the pitch clamp (89 degrees) and the float the pitch is set to beyond it.
constexpr double pitchLimit = 1.5533430342749532;
constexpr float pitchClamp = 1.553343f;
// The camera's heading at start: looking toward -y.
constexpr float startYaw = 4.712389f;

extern Camera camera;
extern KeyStates keyStates;
// True: lit, depth-tested drawing; false: unlit and without depth test.
extern bool litMode;

// The scene's key handler: records keys, toggles litMode on Space, closes on Escape; returns 1.
int32_t handleDemoKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Moves the camera from the key table and turns it by the cursor's offset from the centre.
void updateCamera();
