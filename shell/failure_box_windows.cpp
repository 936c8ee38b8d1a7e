// The failure box of the Windows program: MessageBoxA, after the desktop's mode
// is back and the full-screen window is out of the way.

#include "platform/win32.h"
#include "shell/app_settings.h"
#include "shell/failure_box.h"

namespace {

// How many hidden-cursor steps are undone at most (createAppWindow takes one).
constexpr int cursorSteps = 16;

}  // namespace

// Puts the desktop's mode back, hides the window, shows the cursor, then shows the box until OK.
void showFailureBox(const char* text) {
    if (shellState.window != nullptr) {
        // Restoring twice (destroyAppWindow may have done it) changes nothing.
        if (appSettings.fullscreen) {
            ChangeDisplaySettingsA(nullptr, 0);
        }
        // Why: a box without owner goes below a top-most window that covers the screen.
        ShowWindow(shellState.window, SW_HIDE);
    }
    // The cursor shows again once its display count is back at 0.
    for (int step = 0; step < cursorSteps && ShowCursor(TRUE) < 0; ++step) {
    }
    MessageBoxA(nullptr, text != nullptr ? text : "", "Error", MB_OK | MB_ICONERROR);
}
