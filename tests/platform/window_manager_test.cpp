// What the windows tell a window manager, on Xvfb with a stand-in for an EWMH
// manager: the root's _NET_SUPPORTING_WM_CHECK names a window that names itself,
// and nothing else answers. The real managers are tested end to end
// (tests/scene/window_manager_test.sh).

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <vector>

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

// The manager's name is its supporting window's _NET_WM_NAME, whole and of
// type UTF8_STRING; a name on a window that is not a live manager's counts not.
TEST(WindowManagerTest, TheManagersNameIsItsSupportingWindowsWholeName) {
    Display* display = x11Display();
    ASSERT_NE(display, nullptr);
    Window supporting = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom wmName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    struct Case {
        const char* what;
        const char* name;  // null: no _NET_WM_NAME
        Atom type;
        bool expected;
    };
    const Case cases[] = {
        {"the same name", "GNOME Shell", utf8, true},
        {"another manager", "Mutter", utf8, false},
        {"a longer name", "GNOME Shell 2", utf8, false},
        {"a shorter name", "GNOME", utf8, false},
        {"the name as STRING, not UTF8_STRING", "GNOME Shell", XA_STRING, false},
        {"no name", nullptr, utf8, false},
    };
    announceManager(display, supporting, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name) {
            XChangeProperty(display, supporting, wmName, c.type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(c.name), static_cast<int>(strlen(c.name)));
        } else {
            XDeleteProperty(display, supporting, wmName);
        }
        XSync(display, False);
        EXPECT_EQ(x11ManagerNamed(display, "GNOME Shell"), c.expected);
    }
    XChangeProperty(display, supporting, wmName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("GNOME Shell"), 11);
    XDestroyWindow(display, supporting);
    XSync(display, False);
    EXPECT_FALSE(x11ManagerNamed(display, "GNOME Shell")) << "the root names a manager's window that is gone";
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

// The server's time as this connection's own window sees it: the time of the
// PropertyNotify of a zero-length append.
Time serverTimeOn(Display* display, Window window) {
    Atom probe = XInternAtom(display, "TEST_TIME_PROBE", False);
    XChangeProperty(display, window, probe, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event;
    do {
        XWindowEvent(display, window, PropertyChangeMask, &event);
    } while (event.xproperty.atom != probe);
    return event.xproperty.time;
}

// Under an EWMH manager that guards the focus, a new window and its focus
// request must carry a real time: _NET_WM_USER_TIME before the map, and
// _NET_ACTIVE_WINDOW with source 1 (an application) and a time taken from the
// server, never 0. A second connection watches the root as a manager would
// and reads the server's clock before and after.
TEST(WindowManagerTest, TheNewWindowAndItsFocusRequestCarryTheServersTime) {
    Display* display = x11Display();
    ASSERT_NE(display, nullptr);
    Display* watcher = XOpenDisplay(nullptr);
    ASSERT_NE(watcher, nullptr);
    Window supporting = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    announceManager(display, supporting, true);
    Window clock = XCreateSimpleWindow(watcher, DefaultRootWindow(watcher), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(watcher, clock, PropertyChangeMask);
    XSelectInput(watcher, DefaultRootWindow(watcher), SubstructureNotifyMask);
    XSync(watcher, False);
    Time before = serverTimeOn(watcher, clock);

    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = loggingWindowProc;
    windowClass.lpszClassName = "focus request";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_TOPMOST, "focus request", "focus request",
                                  WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SetFocus(window);
    Window xWindow = xWindowNamed(display, "focus request");
    ASSERT_NE(xWindow, None);
    long userTime = cardinalOf(display, xWindow, "_NET_WM_USER_TIME");
    XSync(watcher, False);
    Time after = serverTimeOn(watcher, clock);

    Atom active = XInternAtom(watcher, "_NET_ACTIVE_WINDOW", False);
    Atom state = XInternAtom(watcher, "_NET_WM_STATE", False);
    std::vector<XClientMessageEvent> activations, stateRequests;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        if (event.type == ClientMessage && event.xclient.window == xWindow) {
            if (event.xclient.message_type == active) activations.push_back(event.xclient);
            if (event.xclient.message_type == state) stateRequests.push_back(event.xclient);
        }
    }
    EXPECT_GT(userTime, 0) << "_NET_WM_USER_TIME set, and not to 0 (which asks for no focus)";
    EXPECT_GE(static_cast<Time>(userTime), before);
    EXPECT_LE(static_cast<Time>(userTime), after);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].data.l[0], 1) << "source indication: an application";
    Time requestTime = static_cast<Time>(activations[0].data.l[1]);
    EXPECT_NE(requestTime, CurrentTime);
    EXPECT_GE(requestTime, static_cast<Time>(userTime)) << "asked after the window was made";
    EXPECT_LE(requestTime, after);
    ASSERT_FALSE(stateRequests.empty());
    for (const XClientMessageEvent& request : stateRequests) {
        EXPECT_EQ(request.data.l[3], 1) << "_NET_WM_STATE's source indication: an application";
    }

    announceManager(display, None, false);
    XDestroyWindow(display, supporting);
    XSync(display, False);
    XCloseDisplay(watcher);
}

}  // namespace
