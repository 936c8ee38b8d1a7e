#pragma once

// The shell's two process-wide records: the settings that shape the window, the display
// mode and the pixel format (appSettings), and the handles and values kept while the
// program runs (shellState).

#include <cstdint>

#include "platform/win32.h"
#include "shell/app_callbacks.h"

// What shapes the window, the display mode and the pixel format. Zeros in the
// size and depth fields mean "the desktop's value"; createAppWindow fills them
// in and, in full-screen, writes back the mode it finally set.
struct AppSettings {
    bool fullscreen;
    int32_t swapInterval;       // 2 = leave the driver's interval alone
    uint32_t pixelFormatFlags;  // added to PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL
    int32_t depthBits;
    int32_t alphaBits;
    int32_t stencilBits;
    int32_t accumBits;
    uint32_t screenWidth;
    uint32_t screenHeight;
    uint32_t bitsPerPixel;
    uint32_t refreshRate;       // 0 = no rate requested
};

// The handles and run-time values the shell keeps while the program runs.
struct ShellState {
    HINSTANCE instance;
    HWND window;
    HDC deviceContext;
    HGLRC renderContext;
    int32_t savedSwapInterval;
    int64_t counterFrequency;
    AppCallbacks callbacks;
};

extern AppSettings appSettings;
extern ShellState shellState;
