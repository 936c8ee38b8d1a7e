// What the windows tell a window manager, on Xvfb with a stand-in for an EWMH
// manager: the root's _NET_SUPPORTING_WM_CHECK names a window that names itself,
// and nothing else answers. The real managers are tested end to end
// (tests/scene/window_manager_test.sh).

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <string>

#include "platform/linux/x11_window_manager.h"
#include "tests/platform/platform_test_support.h"

namespace {

// The atoms of a window's _NET_WM_STATE, by name, space-separated.
std::string stateOf(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string names;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, reinterpret_cast<Atom*>(data)[i]);
            names += std::string(names.empty() ? "" : " ") + name;
            XFree(name);
        }
    }
    if (data) XFree(data);
    return names;
}

// The one CARDINAL of a property, or -1 when it is not set.
long cardinalOf(Display* display, Window window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && count == 1) {
        value = reinterpret_cast<long*>(data)[0];
    }
    if (data) XFree(data);
    return value;
}

// The X window of one of our handles: the root child with that name.
Window xWindowNamed(Display* display, const char* name) {
    Window root = None, parent = None, *children = nullptr, found = None;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == None; ++i) {
            char* windowName = nullptr;
            if (XFetchName(display, children[i], &windowName) && windowName) {
                if (name == std::string(windowName)) found = children[i];
                XFree(windowName);
            }
        }
    }
    if (children) XFree(children);
    return found;
}

// Sets (or, with None, removes) the root's supporting-window property, naming
// the given window; the window names itself when selfNamed is set.
void announceManager(Display* display, Window supporting, bool selfNamed) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Window root = DefaultRootWindow(display);
    if (supporting == None) {
        XDeleteProperty(display, root, check);
    } else {
        XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&supporting), 1);
        if (selfNamed) {
            XChangeProperty(display, supporting, check, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&supporting), 1);
        }
    }
    XSync(display, False);
}

TEST(WindowManagerTest, OnlyASupportingWindowThatNamesItselfCountsAsAManager) {
    Display* display = x11Display();
    ASSERT_NE(display, nullptr);
    EXPECT_FALSE(x11EwmhManagerRunning(display)) << "no manager runs under the test server";
    EXPECT_FALSE(x11WindowManagerRunning(display));

    Window supporting = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    announceManager(display, supporting, false);
    EXPECT_FALSE(x11EwmhManagerRunning(display)) << "a stale property of a manager that has gone";
    announceManager(display, supporting, true);
    EXPECT_TRUE(x11EwmhManagerRunning(display));
    EXPECT_TRUE(x11WindowManagerRunning(display));
    XDestroyWindow(display, supporting);
    XSync(display, False);
    EXPECT_FALSE(x11EwmhManagerRunning(display)) << "the property names a window that is gone";
    announceManager(display, None, false);
}

// Under an EWMH manager: a top-most popup covering the primary monitor (the
// whole 1024x768 screen here) asks for full screen, above, and the compositor
// bypass before it is mapped; other windows ask for less; all are managed.
TEST(WindowManagerTest, ATopMostPopupCoveringTheMonitorAsksToBeFullScreen) {
    Display* display = x11Display();
    ASSERT_NE(display, nullptr);
    Window supporting = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    announceManager(display, supporting, true);
    const struct {
        const char* caption;
        int x, y, width, height;
        DWORD style, exStyle;
        const char* state;
        long bypass;
    } cases[] = {
        {"covering, top-most", 0, 0, 1024, 768, WS_POPUP | WS_VISIBLE, WS_EX_APPWINDOW | WS_EX_TOPMOST,
         "_NET_WM_STATE_FULLSCREEN _NET_WM_STATE_ABOVE", 1},
        {"smaller, top-most", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, "_NET_WM_STATE_ABOVE", -1},
        {"moved, top-most", 10, 0, 1024, 768, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, "_NET_WM_STATE_ABOVE", -1},
        {"covering, not top-most", 0, 0, 1024, 768, WS_POPUP | WS_VISIBLE, WS_EX_APPWINDOW, "", -1},
    };
    for (const auto& c : cases) {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = loggingWindowProc;
        windowClass.lpszClassName = c.caption;
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        HWND window = CreateWindowExA(c.exStyle, c.caption, c.caption, c.style, c.x, c.y, c.width, c.height, nullptr,
                                      nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr) << c.caption;
        Window xWindow = xWindowNamed(display, c.caption);
        ASSERT_NE(xWindow, None) << c.caption;
        XWindowAttributes attributes = {};
        ASSERT_TRUE(XGetWindowAttributes(display, xWindow, &attributes));
        EXPECT_FALSE(attributes.override_redirect) << c.caption << ": a managed window";
        EXPECT_EQ(stateOf(display, xWindow), c.state) << c.caption;
        EXPECT_EQ(cardinalOf(display, xWindow, "_NET_WM_BYPASS_COMPOSITOR"), c.bypass) << c.caption;
        EXPECT_EQ(cardinalOf(display, xWindow, "_NET_WM_FULLSCREEN_MONITORS"), -1) << c.caption << ": one monitor";
        RECT rect = {};
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(rect.left, c.x) << c.caption;
        EXPECT_EQ(rect.right - rect.left, c.width) << c.caption;
    }
    announceManager(display, None, false);
    XDestroyWindow(display, supporting);
    XSync(display, False);
}

}  // namespace
