// The window procedure, the message loop and the two callbacks.

#include "shell/message_loop.h"

#include "shell/app_settings.h"
#include "shell/frame_timer.h"

// Default processing for all but WM_CLOSE, which posts the quit message and
// leaves the window alive; the key handler then sees the message and answers.
LRESULT CALLBACK appWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        PostQuitMessage(1);
    } else {
        DefWindowProcA(window, message, wParam, lParam);
    }
    return shellState.callbacks.keyHandler(window, message, wParam, lParam);
}

// Handles every pending message, runs a frame whenever the queue is empty and
// returns on the quit message.
void runMessageLoop() {
    glFinish();
    LARGE_INTEGER now;
    now.QuadPart = 0;
    QueryPerformanceCounter(&now);
    frameTimer.lastCounter = now.QuadPart;
    frameTimer.frameSeconds = 0.0;

    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            shellState.callbacks.frameHandler();
        }
    }
}

// Copies the caller's pair of handlers.
void setAppCallbacks(const AppCallbacks* callbacks) {
    shellState.callbacks = *callbacks;
}

// Sends WM_CLOSE; the window procedure posts the quit message synchronously.
void closeAppWindow() {
    SendMessageA(shellState.window, WM_CLOSE, 0, 0);
}

// Closes the window on an Escape key-down; 1 for every message.
int32_t defaultKeyHandler(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
        closeAppWindow();
    }
    return 1;
}

// Draws nothing.
void defaultFrameHandler() {}
