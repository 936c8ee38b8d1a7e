// Closing and reopening the shared X connection: the layer's caches and
// records must start fresh on the new one.

#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/gl_test_window.h"
#include "tests/platform/platform_test_support.h"

#include <GL/glx.h>

namespace {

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
