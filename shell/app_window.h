#pragma once

// Opening and closing the program's one window: its class, display mode, pixel format,
// rendering context, extensions and swap interval, and their release in reverse.

// Opens the window with its class, display mode, pixel format, rendering
// context, extensions and swap interval. Returns 1 on success, 0 on failure.
int createAppWindow(const char* title, int iconId);

// Chooses and sets the pixel format of the window's device context. 1 or 0.
int setupPixelFormat();

// Restores the display mode and swap interval and releases the rendering and
// device contexts. 1 or 0.
int destroyAppWindow();
