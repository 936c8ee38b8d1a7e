// Windows, classes, DCs, stock objects and the cursor on a real X server.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

#include "platform/linux/x11_window_records.h"
#ifdef PLATFORM_TEST_XFIXES
#include <X11/extensions/Xfixes.h>
#endif
#include "tests/platform/platform_test_support.h"

namespace {

// Attributes of the X window behind one of our handles, found by its name.
// Why by name: the test knows only the HWND, and the X window id is private to
// the layer; every test window gets a unique caption.
Window findXWindowByName(Display* display, const char* name) {
    Window root = DefaultRootWindow(display), parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = None;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && found == None; ++i) {
            char* windowName = nullptr;
            if (XFetchName(display, children[i], &windowName) && windowName) {
                if (std::strcmp(windowName, name) == 0) {
                    found = children[i];
                }
                XFree(windowName);
            }
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

TEST(WindowTest, CreatesBorderlessMappedWindowWithNameClassAndGeometry) {
    messageLog().clear();
    HWND window = createTestWindow(320, 240, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   WS_EX_APPWINDOW | WS_EX_TOPMOST, "geometry window");
    ASSERT_NE(window, nullptr);

    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);

    Display* display = x11Display();
    Window xWindow = findXWindowByName(display, "geometry window");
    ASSERT_NE(xWindow, None);
    XClassHint classHint = {};
    ASSERT_TRUE(XGetClassHint(display, xWindow, &classHint));
    EXPECT_STREQ(classHint.res_class, classHint.res_name);
    EXPECT_EQ(std::strncmp(classHint.res_class, "test-class-", 11), 0);
    XFree(classHint.res_name);
    XFree(classHint.res_class);

    XWindowAttributes attributes = {};
    ASSERT_TRUE(XGetWindowAttributes(display, xWindow, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.border_width, 0);
    EXPECT_TRUE(attributes.override_redirect) << "no window manager runs under the test server";

    // The window manager's close request must be asked for.
    Atom* protocols = nullptr;
    int protocolCount = 0;
    ASSERT_TRUE(XGetWMProtocols(display, xWindow, &protocols, &protocolCount));
    ASSERT_EQ(protocolCount, 1);
    EXPECT_EQ(protocols[0], XInternAtom(display, "WM_DELETE_WINDOW", False));
    XFree(protocols);

    // Creation messages arrive synchronously, in Win32 order.
    ASSERT_GE(messageLog().size(), 2u);
    EXPECT_EQ(messageLog()[0].message, static_cast<UINT>(WM_NCCREATE));
    EXPECT_EQ(messageLog()[1].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(messageLog()[0].window, window);
}

TEST(WindowTest, WindowWithoutVisibleStyleStaysUnmapped) {
    HWND window = createTestWindow(50, 50, WS_POPUP, 0, "hidden window");
    ASSERT_NE(window, nullptr);
    // Focus on an unmapped window would be an X error; it must be refused quietly.
    // (It also makes the X window, which waits for a pixel format until then.)
    SetFocus(window);
    Display* display = x11Display();
    Window xWindow = findXWindowByName(display, "hidden window");
    ASSERT_NE(xWindow, None);
    XWindowAttributes attributes = {};
    ASSERT_TRUE(XGetWindowAttributes(display, xWindow, &attributes));
    EXPECT_EQ(attributes.map_state, IsUnmapped);
}

// A window of a CS_OWNDC class waits for its pixel format; without one, the
// first call that needs it on the server makes it, visible as asked.
TEST(WindowTest, AWindowWithoutAPixelFormatAppearsAtTheFirstCallThatNeedsIt) {
    const struct {
        const char* what;
        const char* caption;
        void (*call)(HWND);
    } cases[] = {
        {"GetWindowRect", "made by GetWindowRect", [](HWND w) { RECT r; EXPECT_TRUE(GetWindowRect(w, &r)); }},
        {"SetFocus", "made by SetFocus", [](HWND w) { SetFocus(w); }},
        {"MoveWindow", "made by MoveWindow", [](HWND w) { EXPECT_TRUE(MoveWindow(w, 0, 0, 30, 20, FALSE)); }},
        {"PeekMessageA", "made by PeekMessageA", [](HWND) { MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); }},
    };
    Display* display = x11Display();
    for (const auto& c : cases) {
        HWND window = createTestWindow(30, 20, WS_POPUP | WS_VISIBLE, 0, c.caption);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(findXWindowByName(display, c.caption), None) << c.what << ": made before it was needed";
        c.call(window);
        Window xWindow = findXWindowByName(display, c.caption);
        ASSERT_NE(xWindow, None) << c.what;
        XWindowAttributes attributes = {};
        ASSERT_TRUE(XGetWindowAttributes(display, xWindow, &attributes));
        EXPECT_EQ(attributes.map_state, IsViewable) << c.what;
        EXPECT_EQ(attributes.visual, DefaultVisual(display, DefaultScreen(display))) << c.what;
    }
}

TEST(WindowTest, ClassNamesAreUniqueAndUnknownClassesFail) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = loggingWindowProc;
    windowClass.lpszClassName = "twice";
    EXPECT_NE(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(RegisterClassA(&windowClass), 0);

    WNDCLASSA unnamed = {};
    EXPECT_EQ(RegisterClassA(&unnamed), 0);
    EXPECT_EQ(RegisterClassA(nullptr), 0);

    EXPECT_EQ(CreateWindowExA(0, "never registered", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "twice", "x", WS_POPUP, 0, 0, 0, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1)), nullptr);
}

TEST(WindowTest, ScreenMetricsAndDesktopDepthComeFromTheDefaultScreen) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetSystemMetrics(12345), 0);

    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    HDC desktopDc = GetDC(desktop);
    ASSERT_NE(desktopDc, nullptr);
    EXPECT_EQ(GetDeviceCaps(desktopDc, BITSPIXEL), DefaultDepth(x11Display(), DefaultScreen(x11Display())));
    EXPECT_EQ(GetDeviceCaps(desktopDc, BITSPIXEL), 24);
    EXPECT_EQ(ReleaseDC(desktop, desktopDc), 1);

    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(desktop, &rect));
    EXPECT_EQ(rect.right - rect.left, 1024);
    EXPECT_EQ(rect.bottom - rect.top, 768);
}

TEST(WindowTest, EachWindowHasOneDcThatRemembersTheSelectedFont) {
    HWND window = createTestWindow(40, 40);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDC(window), dc);
    EXPECT_NE(GetDC(GetDesktopWindow()), dc);

    HGDIOBJ systemFont = GetStockObject(SYSTEM_FONT);
    HGDIOBJ blackBrush = GetStockObject(BLACK_BRUSH);
    ASSERT_NE(systemFont, nullptr);
    ASSERT_NE(blackBrush, nullptr);
    EXPECT_NE(systemFont, blackBrush);
    EXPECT_EQ(GetStockObject(9999), nullptr);

    EXPECT_EQ(SelectObject(dc, systemFont), systemFont) << "a DC starts with the system font";
    EXPECT_EQ(SelectObject(dc, nullptr), nullptr);
    EXPECT_EQ(SelectObject(nullptr, systemFont), nullptr);

    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, reinterpret_cast<HDC>(window)), 0);
}

TEST(WindowTest, MoveWindowChangesTheRectangle) {
    HWND window = createTestWindow(100, 80);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(MoveWindow(window, 10, 20, 200, 150, FALSE));
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.right, 210);
    EXPECT_EQ(rect.bottom, 170);
    EXPECT_FALSE(MoveWindow(window, 0, 0, 0, 10, FALSE));
    EXPECT_FALSE(MoveWindow(nullptr, 0, 0, 10, 10, FALSE));
    EXPECT_FALSE(GetWindowRect(nullptr, &rect));
}

TEST(WindowTest, RectangleOfAWindowDestroyedByAnotherClientIsAFailureNotAnExit) {
    HWND window = createTestWindow(40, 30, WS_POPUP | WS_VISIBLE, 0, "destroyed-elsewhere");
    ASSERT_NE(window, nullptr);
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));  // makes the X window, which waits for a pixel format
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window xWindow = findXWindowByName(other, "destroyed-elsewhere");
    ASSERT_NE(xWindow, None);
    XDestroyWindow(other, xWindow);
    XSync(other, False);
    XCloseDisplay(other);

    EXPECT_FALSE(GetWindowRect(window, &rect));
    // The trap is gone again: later calls work and report their own errors.
    HWND live = createTestWindow(50, 20);
    ASSERT_NE(live, nullptr);
    ASSERT_TRUE(GetWindowRect(live, &rect));
    EXPECT_EQ(rect.right - rect.left, 50);
    EXPECT_EQ(rect.bottom - rect.top, 20);
    EXPECT_FALSE(GetWindowRect(window, &rect));
}

TEST(WindowTest, SetFocusGivesTheMappedWindowTheKeyboard) {
    HWND first = createTestWindow(60, 60);
    HWND second = createTestWindow(60, 60);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    SetFocus(first);
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(SetFocus(first), second);
    EXPECT_EQ(SetFocus(nullptr), nullptr);
}

TEST(WindowTest, CursorPositionRoundTripsInScreenCoordinates) {
    const POINT targets[] = {{100, 200}, {0, 0}, {1023, 767}, {512, 384}};
    for (const POINT& target : targets) {
        ASSERT_TRUE(SetCursorPos(target.x, target.y));
        POINT position = {-1, -1};
        ASSERT_TRUE(GetCursorPos(&position));
        EXPECT_EQ(position.x, target.x);
        EXPECT_EQ(position.y, target.y);
    }
    // Off-screen targets are clamped by the server, never an error.
    ASSERT_TRUE(SetCursorPos(5000, -10));
    POINT position = {};
    ASSERT_TRUE(GetCursorPos(&position));
    EXPECT_EQ(position.x, 1023);
    EXPECT_EQ(position.y, 0);
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST(WindowTest, ShowCursorCountsAndHidesOverOurWindows) {
    int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    HWND window = createTestWindow(30, 30);  // made while hidden
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ShowCursor(TRUE), start);
}

#ifdef PLATFORM_TEST_XFIXES
// Whether the cursor the server shows at the pointer has a pixel that is not
// fully transparent, asked on another connection.
bool shownCursorHasInk(Display* other) {
    XFixesCursorImage* image = XFixesGetCursorImage(other);
    if (!image) {
        ADD_FAILURE() << "XFixesGetCursorImage failed";
        return false;
    }
    bool ink = false;
    for (int i = 0; i < int(image->width) * int(image->height); ++i) {
        ink = ink || (image->pixels[i] >> 24) != 0;
    }
    XFree(image);
    return ink;
}
#endif

// The hidden cursor shows no pixel over our window, and the cursor comes back
// when the counter does (the server's cursor image, read with XFixes).
TEST(WindowTest, HiddenCursorShowsNoPixelOverOurWindow) {
#ifndef PLATFORM_TEST_XFIXES
    GTEST_SKIP() << "built without XFixes (bash scripts/install-deps.sh test installs libxfixes-dev)";
#else
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    int eventBase = 0, errorBase = 0;
    ASSERT_TRUE(XFixesQueryExtension(other, &eventBase, &errorBase));
    ShowCursor(FALSE);
    HWND window = createTestWindow(40, 40);
    ASSERT_NE(window, nullptr);
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    XWarpPointer(other, None, DefaultRootWindow(other), 0, 0, 0, 0, 20, 20);
    XSync(other, False);
    EXPECT_FALSE(shownCursorHasInk(other));
    ShowCursor(TRUE);
    XSync(x11Display(), False);
    EXPECT_TRUE(shownCursorHasInk(other));
    XCloseDisplay(other);
#endif
}

TEST(WindowTest, WindowManagerCloseRequestArrivesAsWmClose) {
    HWND window = createTestWindow(30, 30, WS_POPUP | WS_VISIBLE, 0, "close target");
    ASSERT_NE(window, nullptr);
    drainMessages();

    // Another client (the window manager) sends WM_DELETE_WINDOW.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    Window xWindow = findXWindowByName(other, "close target");
    ASSERT_NE(xWindow, None);
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow;
    event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, xWindow, False, NoEventMask, &event);
    XSync(other, False);
    XCloseDisplay(other);

    MSG msg = {};
    ASSERT_TRUE(waitForMessage(&msg, [](const MSG& m) { return m.message == WM_CLOSE; }));
    EXPECT_EQ(msg.hwnd, window);
}

// Errors the test's own handler saw.
int errorsOutsideTraps = 0;

// Counts an error and carries on.
int countError(Display*, XErrorEvent*) {
    ++errorsOutsideTraps;
    return 0;
}

TEST(ErrorTrapTest, ATrapCatchesItsOwnRequestsErrorsAndPassesOnEarlierOnes) {
    ASSERT_NE(createTestWindow(16, 16), nullptr);
    Display* display = x11Display();
    ASSERT_NE(display, nullptr);
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(countError);
    const Window missing = 0x1;  // no window has this id

    // An error of a request made before the trap, still on its way when the
    // trap begins, is not the trap's.
    errorsOutsideTraps = 0;
    XMapWindow(display, missing);
    x11BeginErrorTrap(display);
    XNoOp(display);
    EXPECT_EQ(x11EndErrorTrap(display), Success);
    XSync(display, False);
    EXPECT_EQ(errorsOutsideTraps, 1);

    // One of the trap's own requests fails: the trap reports it, nobody else sees it.
    x11BeginErrorTrap(display);
    XMapWindow(display, missing);
    EXPECT_EQ(x11EndErrorTrap(display), BadWindow);
    XSync(display, False);
    EXPECT_EQ(errorsOutsideTraps, 1);

    XSetErrorHandler(previous);
}

}  // namespace
