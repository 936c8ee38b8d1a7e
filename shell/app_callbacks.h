#pragma once

#include <cstdint>

#include "platform/win32.h"

// The two callbacks through which the shell drives the program.
// A KeyHandler sees every message of the window; its result is the window
// procedure's. A FrameHandler runs whenever the message queue is empty.
typedef int32_t (*KeyHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*FrameHandler)();

struct AppCallbacks {
    KeyHandler keyHandler;
    FrameHandler frameHandler;
};
