// Closing and reopening the shared X connection: the layer's caches and
// records must start fresh on the new one.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/platform_test_support.h"

#include <GL/glx.h>

namespace {

// The shell's request: RGBA, window, OpenGL, with the given sizes and flags.
PIXELFORMATDESCRIPTOR makeRequest(BYTE colorBits, BYTE alphaBits, BYTE depthBits, BYTE stencilBits,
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

TEST(ReconnectTest, AReopenedConnectionStartsWithFreshCaches) {
    HWND oldWindow = nullptr;
    {
        GlWindow gl;
        ASSERT_TRUE(gl.open(16, 16, makeRequest(24, 0, 16, 0, 0, PFD_DOUBLEBUFFER)));
        oldWindow = gl.window;
        ShowCursor(FALSE);
    }
    x11CloseDisplay();
    // Xvfb resets itself when its last client leaves and refuses connections
    // for a moment meanwhile.
    Display* display = nullptr;
    for (int tries = 0; tries < 200 && !display; ++tries) {
        display = x11Display();
        if (!display) {
            timespec pause = {0, 10000000};
            nanosleep(&pause, nullptr);
        }
    }
    ASSERT_NE(display, nullptr);

    // Windows of the closed connection are gone; their handles fail cleanly.
    RECT rect = {};
    EXPECT_FALSE(GetWindowRect(oldWindow, &rect));
    EXPECT_EQ(GetDC(oldWindow), nullptr);
    EXPECT_FALSE(MoveWindow(oldWindow, 0, 0, 10, 10, FALSE));

    // Config list, swap-control flags and the cursor are rebuilt for the new one.
    GlWindow gl;
    ASSERT_TRUE(gl.open(24, 24, makeRequest(24, 0, 24, 8, 0, PFD_DOUBLEBUFFER)));
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_FALSE(platformHasSwapControl());
    ShowCursor(TRUE);
}

}  // namespace
