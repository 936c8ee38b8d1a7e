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

// Turns the camera by the cursor's offset from the point the previous frame put
// it back to, the centre of the window's rectangle, and puts it back there.
// Why the centre is taken from the rectangle: a window manager may place the
// window away from the screen origin, and a point fixed on the screen would then
// read the same offset every frame and spin the view. Where the window sits at
// the origin with the screen's size, as it always does on Windows, the point is
// (W div 2, H div 2) and the offsets are those from the left and bottom edges.
void turnCamera() {
    POINT cursor = {0, 0};
    RECT rect = {0, 0, 0, 0};
    bool haveCursor = GetCursorPos(&cursor) != 0;
    bool haveRect = GetWindowRect(shellState.window, &rect) != 0;
    LONG centreX = rect.left + LONG(appSettings.screenWidth / 2);
    LONG centreY = rect.top + LONG(appSettings.screenHeight / 2);
    if (haveCursor && haveRect) {
        float width = float(appSettings.screenWidth);
        float height = float(appSettings.screenHeight);
        // The bottom edge as seen from the top and the height in use, so that a
        // rectangle cut short by the manager still reads 0 at the centre.
        LONG bottom = rect.top + LONG(appSettings.screenHeight);
        float u = 2.0f * float(cursor.x - rect.left) / width - 1.0f;
        float v = 2.0f * float(bottom - cursor.y) / height - 1.0f;

        double y = camera.yaw - u * lookRange;
        double q = y * 0.15915494309189535;
        camera.yaw = float(y - 6.283185307179586 * std::floor(q));
        // Rounding to float can land on the float just above 2π; that heading is 0.
        if (camera.yaw >= 6.2831855f) {
            camera.yaw = 0.0f;
        }
        camera.pitch = float(camera.pitch + v * lookRange);
    }
    SetCursorPos(int(centreX), int(centreY));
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

    if (camera.pitch > pitchLimit) {
        camera.pitch = pitchClamp;
    }
    if (camera.pitch < -pitchLimit) {
        camera.pitch = -pitchClamp;
    }
}
