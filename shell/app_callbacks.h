#pragma once

// The two callback types through which the shell drives the program (the key handler and
// the frame handler) and the record that holds a pair of them.

#include <cstdint>

#include "platform/win32.h"

// A KeyHandler sees every message of the window; its result is the window
// procedure's. A FrameHandler runs whenever the message queue is empty.
typedef int32_t (*KeyHandler)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
typedef void (*FrameHandler)();

struct AppCallbacks {
    KeyHandler keyHandler;
    FrameHandler frameHandler;
};
