#include "shell/app_settings.h"

// Full-screen at the desktop's size and depth, double-buffered with a 16-bit
// depth buffer, no rate request, the driver's swap interval left alone.
AppSettings appSettings = {
    true,              // fullscreen
    2,                 // swapInterval
    PFD_DOUBLEBUFFER,  // pixelFormatFlags
    16,                // depthBits
    0,                 // alphaBits
    0,                 // stencilBits
    0,                 // accumBits
    0,                 // screenWidth
    0,                 // screenHeight
    0,                 // bitsPerPixel
    0,                 // refreshRate
};

// No window, no contexts, no callbacks until createAppWindow.
ShellState shellState = {};
