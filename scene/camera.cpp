#include "scene/camera.h"

#include <cmath>

#include "shell/app_settings.h"
#include "shell/frame_timer.h"
#include "shell/message_loop.h"

Camera camera = {startYaw, 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
KeyStates keyStates;
bool litMode = true;

namespace {

// The virtual-key codes of the letter keys.
constexpr int keyA = 0x41;
constexpr int keyD = 0x44;
constexpr int keyS = 0x53;
constexpr int keyW = 0x57;

// True while the key is recorded as down.
bool isDown(int key) {
    return keyStates.down[key] != 0;
}

// Turns the camera by the cursor's offset from the window centre; skipped when either can't be read.
void turnCamera() {
    POINT cursor = {0, 0};
    RECT rect = {0, 0, 0, 0};
    if (!GetCursorPos(&cursor) || !GetWindowRect(shellState.window, &rect)) {
        return;
    }
    float width = float(appSettings.screenWidth);
    float height = float(appSettings.screenHeight);
    float u = 2.0f * float(cursor.x - rect.left) / width - 1.0f;
    float v = 2.0f * float(rect.bottom - cursor.y) / height - 1.0f;

    double y = camera.yaw - u * lookRange;
    double q = y * 0.15915494309189535;
    camera.yaw = float(y - 6.283185307179586 * std::floor(q));
    // Rounding to float can land on the float just above 2π; that heading is 0.
    if (camera.yaw >= 6.2831855f) {
        camera.yaw = 0.0f;
    }
    camera.pitch = float(camera.pitch + v * lookRange);
}

}  // namespace

// The scene's key handler: records keys, toggles litMode on Space, closes on Escape; returns 1.
int32_t handleDemoKey(HWND, UINT message, WPARAM wParam, LPARAM) {
    // Codes beyond the table can only come from another program; they are ignored.
    if (wParam >= 256) {
        return 1;
    }
    if (message == WM_KEYDOWN) {
        keyStates.down[wParam] = 1;
        if (wParam == VK_ESCAPE) {
            closeAppWindow();
        } else if (wParam == VK_SPACE) {
            litMode = !litMode;
        }
    } else if (message == WM_KEYUP) {
        keyStates.down[wParam] = 0;
    }
    return 1;
}

// Moves the camera from the key table and turns it by the cursor's offset from the centre.
void updateCamera() {
    float dt = float(frameTimer.frameSeconds);
    float step = moveSpeed * dt;

    if (isDown(VK_UP) || (isDown(keyW) && !isDown(VK_CONTROL))) {
        camera.position.x += camera.direction.x * step;
        camera.position.y += camera.direction.y * step;
        camera.position.z += camera.direction.z * step;
    } else if (isDown(VK_DOWN) || isDown(keyS)) {
        camera.position.x -= camera.direction.x * step;
        camera.position.y -= camera.direction.y * step;
        camera.position.z -= camera.direction.z * step;
    }

    // Sideways moves use the heading of the start of the frame and keep the height.
    float sinYaw = std::sin(camera.yaw);
    float cosYaw = std::cos(camera.yaw);
    if (isDown(VK_RIGHT) || isDown(keyD)) {
        camera.position.x += moveSpeed * sinYaw * dt;
        camera.position.y -= moveSpeed * cosYaw * dt;
    }
    if (isDown(VK_LEFT) || isDown(keyA)) {
        camera.position.x -= moveSpeed * sinYaw * dt;
        camera.position.y += moveSpeed * cosYaw * dt;
    }

    turnCamera();
    SetCursorPos(int(appSettings.screenWidth / 2), int(appSettings.screenHeight / 2));

    if (camera.pitch > pitchLimit) {
        camera.pitch = pitchClamp;
    }
    if (camera.pitch < -pitchLimit) {
        camera.pitch = -pitchClamp;
    }
}
