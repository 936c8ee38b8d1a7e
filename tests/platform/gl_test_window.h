#pragma once

// A window with a pixel format and a current context for the layer's GL tests,
// and the pixel-format request the shell builds.

#include "tests/platform/platform_test_support.h"

// The shell's request: RGBA, window, OpenGL, with the given sizes and flags.
inline PIXELFORMATDESCRIPTOR makeRequest(BYTE colorBits, BYTE alphaBits, BYTE depthBits, BYTE stencilBits,
                                  BYTE accumBits, DWORD extraFlags) {
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | extraFlags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = colorBits;
    pfd.cAlphaBits = alphaBits;
    pfd.cAccumBits = accumBits;
    pfd.cDepthBits = depthBits;
    pfd.cStencilBits = stencilBits;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// A window with a pixel format set and a current context, torn down after.
struct GlWindow {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    // Creates everything; false (with a failed expectation) when a step fails.
    bool open(int width, int height, const PIXELFORMATDESCRIPTOR& request) {
        window = createTestWindow(width, height);
        if (!window) return false;
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd = request;
        int format = ChoosePixelFormat(dc, &pfd);
        if (format == 0) return false;
        DescribePixelFormat(dc, format, sizeof pfd, &pfd);
        if (!SetPixelFormat(dc, format, &pfd)) return false;
        context = wglCreateContext(dc);
        if (!context) return false;
        return wglMakeCurrent(dc, context) == TRUE;
    }

    ~GlWindow() {
        if (context) {
            wglMakeCurrent(dc, nullptr);
            wglDeleteContext(context);
        }
        if (dc) ReleaseDC(window, dc);
    }
};
