// The program on desktops as users have them, on Xorg with the dummy driver
// (tests/platform/modes_xorg_dummy.conf, or its copy that prefers 120 Hz):
// two monitors with the primary on either side, a preferred mode above the
// request, closed standard streams, a watcher that cannot start or dies, and
// inherited "ignore" dispositions. Each case runs the shell as the program
// does (modes_shell_child) and reads the server's state with XRandR directly.

// gtest first: X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_window_records.h"
#include "platform/win32.h"
#include "tests/platform/modes_xorg_support.h"

namespace {

// The root geometry of the mapped top-level window named "test", the shell's.
bool shellWindowGeometry(Display* display, int* x, int* y, unsigned* width, unsigned* height) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        return false;
    }
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && std::strcmp(name, "test") == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            *x = attributes.x;
            *y = attributes.y;
            *width = static_cast<unsigned>(attributes.width);
            *height = static_cast<unsigned>(attributes.height);
            found = true;
        }
        if (name) {
            XFree(name);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

// Where the pointer is on the root window.
void pointerOnRoot(Display* display, int* x, int* y) {
    Window root = None, child = None;
    int windowX = 0, windowY = 0;
    unsigned buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY, &buttons);
}

// The screen size the server shows now.
void screenSize(Display* display, int* width, int* height) {
    ServerState state = serverState(display);
    *width = state.screenWidth;
    *height = state.screenHeight;
}

class Desktop : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_XORG();
        display = x11Display();
        ASSERT_NE(display, nullptr) << "run under tests/support/with-xorg-dummy.sh";
        desktopMode = outputState(display, "DUMMY0").mode;
        ASSERT_FALSE(desktopMode.empty());
        screenSize(display, &desktopWidth, &desktopHeight);
    }
    void TearDown() override {
        // A child that a failed check left running is ended first.
        if (child.pid > 0 && waitpid(child.pid, nullptr, WNOHANG) == 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
        if (display) {
            EXPECT_TRUE(waitUntil(5, [&] { return backAtDesktop(); })) << outputState(display, "DUMMY0").mode;
        }
    }
    // True when the primary output and the screen are as the test found them.
    bool backAtDesktop() {
        int width = 0, height = 0;
        screenSize(display, &width, &height);
        return outputState(display, "DUMMY0").mode == desktopMode && width == desktopWidth &&
               height == desktopHeight;
    }
    Display* display = nullptr;
    Child child = {0, nullptr, -1, nullptr};
    std::string desktopMode;
    int desktopWidth = 0, desktopHeight = 0;
};

// ---- Two monitors -----------------------------------------------------------

// Where the second monitor sits: the primary DUMMY0 is then on the other side.
struct Layout {
    const char* name;
    const char* placement;  // xrandr's --left-of or --right-of DUMMY0
    int primaryX;           // DUMMY0's left edge
    int otherX;             // DUMMY1's left edge
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class TwoMonitors : public Desktop, public testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        Desktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(xrandr("--addmode DUMMY1 1024x768_60"));
        ASSERT_TRUE(xrandr(std::string("--output DUMMY1 --mode 1024x768_60 ") + GetParam().placement +
                           " DUMMY0 --output DUMMY0 --primary"));
        XSync(display, False);
        OutputState primary = outputState(display, "DUMMY0"), other = outputState(display, "DUMMY1");
        ASSERT_TRUE(primary.primary);
        ASSERT_EQ(primary.x, GetParam().primaryX);
        ASSERT_EQ(other.x, GetParam().otherX);
        ASSERT_EQ(other.mode, "1024x768_60");
        Desktop::SetUp();  // the two-monitor desktop is the one to come back to
        ASSERT_EQ(desktopWidth, 2048);
    }
    void TearDown() override {
        Desktop::TearDown();
        if (display) {
            EXPECT_TRUE(bothBack());
            xrandr("--output DUMMY1 --off --output DUMMY0 --mode 1024x768_60 --pos 0x0 --primary --fb 1024x768");
            xrandr("--delmode DUMMY1 1024x768_60");
        }
    }
    // Both monitors at their desktop modes and places, the screen as wide as both.
    bool bothBack() {
        OutputState primary = outputState(display, "DUMMY0"), other = outputState(display, "DUMMY1");
        return backAtDesktop() && primary.x == GetParam().primaryX && other.mode == "1024x768_60" &&
               other.x == GetParam().otherX && other.y == 0;
    }
    // Starts the shell and checks that it took the primary monitor alone to 100 Hz.
    void startOnPrimary(Child* child) {
        std::string line = startShell(child);
        ASSERT_EQ(line, readyLine(100)) << "the window's rectangle is the primary's, from (0, 0)";
        OutputState primary = outputState(display, "DUMMY0"), other = outputState(display, "DUMMY1");
        EXPECT_EQ(primary.mode, "1024x768_100");
        EXPECT_EQ(primary.x, GetParam().primaryX);
        EXPECT_EQ(other.mode, "1024x768_60") << "the other monitor keeps its mode";
        EXPECT_EQ(other.x, GetParam().otherX) << "and its place";
        int width = 0, height = 0;
        screenSize(display, &width, &height);
        EXPECT_EQ(width, 2048);
        int x = -1, y = -1;
        unsigned windowWidth = 0, windowHeight = 0;
        ASSERT_TRUE(shellWindowGeometry(display, &x, &y, &windowWidth, &windowHeight));
        EXPECT_EQ(x, GetParam().primaryX) << "the window covers the primary monitor";
        EXPECT_EQ(y, 0);
        EXPECT_EQ(windowWidth, 1024u);
        EXPECT_EQ(windowHeight, 768u);
    }
};

TEST_P(TwoMonitors, ThePrimaryIsTheScreen) {
    X11Monitor monitor = {};
    ASSERT_TRUE(queryPrimaryMonitor(display, &monitor));
    EXPECT_EQ(monitor.x, GetParam().primaryX);
    EXPECT_EQ(monitor.y, 0);
    EXPECT_EQ(monitor.width, 1024);
    EXPECT_EQ(monitor.height, 768);
    EXPECT_EQ(monitor.monitorCount, 2);
    // The server lists its monitors (and Xinerama screens) primary first.
    EXPECT_EQ(monitor.xineramaIndex, 0);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    // Only the primary's five modes are listed.
    DEVMODEA mode = blankMode();
    DWORD count = 0;
    while (EnumDisplaySettingsA(nullptr, count, &mode)) {
        ++count;
    }
    EXPECT_EQ(count, 5u);
    // Cursor positions are the primary's: (0, 0) is its corner.
    ASSERT_TRUE(SetCursorPos(512, 384));
    int rootX = 0, rootY = 0;
    pointerOnRoot(display, &rootX, &rootY);
    EXPECT_EQ(rootX, GetParam().primaryX + 512);
    EXPECT_EQ(rootY, 384);
    POINT point = {};
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 512);
    EXPECT_EQ(point.y, 384);
}

TEST_P(TwoMonitors, ThePrimaryAloneGoesTo100HzAndEscapeBringsBothBack) {
    startOnPrimary(&child);
    int status = pressEscapeUntilGone(display, &child);
    ASSERT_NE(status, -1) << "Escape did not end the shell";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(bothBack());
}

TEST_P(TwoMonitors, AfterSigkillTheWatcherBringsBothBack) {
    startOnPrimary(&child);
    kill(child.pid, SIGKILL);
    int status = finishChild(&child, 10);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
    EXPECT_TRUE(waitUntil(5, [&] { return bothBack(); })) << outputState(display, "DUMMY0").mode;
    EXPECT_TRUE(waitUntil(5, [&] { return !watcherOf(child.pid); }));
}

TEST_P(TwoMonitors, TheWatcherPutsBackEveryMonitorOfTheDesktop) {
    // As Windows' return to the registry's modes does: a monitor changed while
    // the program ran comes back too.
    startOnPrimary(&child);
    ASSERT_TRUE(xrandr("--addmode DUMMY1 1024x768_100"));
    ASSERT_TRUE(xrandr("--output DUMMY1 --mode 1024x768_100"));
    kill(child.pid, SIGKILL);
    int status = finishChild(&child, 10);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
    EXPECT_TRUE(waitUntil(5, [&] { return bothBack(); })) << outputState(display, "DUMMY1").mode;
    xrandr("--delmode DUMMY1 1024x768_100");
}

// A stand-in for an EWMH window manager on a connection and thread of its own
// that maps every window over a monitor of its choosing, as one that ignores
// _NET_WM_FULLSCREEN_MONITORS puts a full-screen window over the pointer's
// monitor. It keeps the window there (move requests are not granted, as for a
// full-screen window) and counts the requests to take the full-screen state
// away, the first half of a renewal that the user sees as a flash.
class PlacingManager {
public:
    // Takes the root's redirection and announces itself; false when it cannot.
    bool start(int x, int y, int width, int height) {
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        place = {x, y, width, height};
        Window root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
        supporting = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
        Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        for (Window target : {root, supporting}) {
            XChangeProperty(display, target, check, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&supporting), 1);
        }
        XSync(display, False);
        running = true;
        thread = std::thread([this] { serve(); });
        return true;
    }
    // Ends the thread; closing the connection gives the redirection back.
    void stop() {
        if (!display) return;
        running = false;
        thread.join();
        XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
        XCloseDisplay(display);
        display = nullptr;
    }
    // After mapping, moves the window once more, that many seconds later.
    void moveLater(int x, int y, int width, int height, double seconds) {
        later = {x, y, width, height};
        laterDelay = seconds;
    }
    ~PlacingManager() { stop(); }
    std::atomic<int> drops{0};   // _NET_WM_STATE removals of the full-screen state
    std::atomic<int> placed{0};  // windows mapped

private:
    void serve() {
        Atom state = XInternAtom(display, "_NET_WM_STATE", False);
        Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        while (running) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapRequest) {
                    Window window = event.xmaprequest.window;
                    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<unsigned char*>(&fullScreen), 1);
                    XMoveResizeWindow(display, window, place.x, place.y, static_cast<unsigned>(place.width),
                                      static_cast<unsigned>(place.height));
                    XMapRaised(display, window);
                    ++placed;
                    mapped = window;
                    clock_gettime(CLOCK_MONOTONIC, &mappedAt);
                } else if (event.type == ClientMessage && event.xclient.message_type == state &&
                           event.xclient.data.l[0] == 0 && static_cast<Atom>(event.xclient.data.l[1]) == fullScreen) {
                    ++drops;
                }
            }
            if (mapped != None && laterDelay > 0 && secondsSince(mappedAt) >= laterDelay) {
                XMoveResizeWindow(display, mapped, later.x, later.y, static_cast<unsigned>(later.width),
                                  static_cast<unsigned>(later.height));
                laterDelay = 0;
            }
            XFlush(display);
            usleep(1000);
        }
    }
    static double secondsSince(const timespec& then) {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<double>(now.tv_sec - then.tv_sec) + (now.tv_nsec - then.tv_nsec) / 1e9;
    }
    struct Place { int x, y, width, height; };
    Place place = {}, later = {};
    double laterDelay = 0;
    Window mapped = None;
    timespec mappedAt = {};
    Display* display = nullptr;
    Window supporting = None;
    std::atomic<bool> running{false};
    std::thread thread;
};

// The shell under a manager that puts its window over the other monitor: that
// monitor is taken as the window's, at 100 Hz, with the window's rectangle and
// the cursor's centre its own; the primary is left alone and nothing asks the
// manager again. A manager that honours the request (placing it over the
// primary) sees the shell as without one. Escape brings both monitors back.
TEST_P(TwoMonitors, TheMonitorTheManagerPicksIsTheOneChanged) {
    const struct {
        const char* name;
        bool onOther;  // the manager places the window over the other monitor
    } cases[] = {{"ignores the request", true}, {"honours the request", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int coveredX = c.onOther ? GetParam().otherX : GetParam().primaryX;
        PlacingManager manager;
        ASSERT_TRUE(manager.start(coveredX, 0, 1024, 768));
        std::string line = startShell(&child, {}, MODES_SHELL_CHILD_PATH, "centre");
        ASSERT_EQ(line, readyLine(100)) << "the rectangle is the covered monitor's, from (0, 0)";
        EXPECT_EQ(manager.placed, 1);
        OutputState primary = outputState(display, "DUMMY0"), other = outputState(display, "DUMMY1");
        EXPECT_EQ(c.onOther ? other.mode : primary.mode, "1024x768_100") << "the covered monitor's mode changed";
        EXPECT_EQ(c.onOther ? primary.mode : other.mode, "1024x768_60") << "the other one left alone";
        int x = -1, y = -1;
        unsigned width = 0, height = 0;
        ASSERT_TRUE(shellWindowGeometry(display, &x, &y, &width, &height));
        EXPECT_EQ(x, coveredX);
        int rootX = 0, rootY = 0;
        pointerOnRoot(display, &rootX, &rootY);
        EXPECT_EQ(rootX, coveredX + 512) << "the cursor's centre is the covered monitor's";
        EXPECT_EQ(rootY, 384);
        usleep(1500 * 1000);  // long enough for any renewal to have begun
        EXPECT_EQ(manager.drops, 0) << "the window was asked away from full screen";
        int status = pressEscapeUntilGone(display, &child);
        ASSERT_NE(status, -1) << "Escape did not end the shell";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
        manager.stop();
        EXPECT_TRUE(waitUntil(5, [&] { return bothBack(); }));
    }
}

// A manager that shows a full-screen window over the monitor asked for and
// moves it over the other one later, after the window's first wait: while no
// mode has been changed the layer follows from the events alone, without
// asking the manager again, and the other monitor becomes the window's.
TEST_P(TwoMonitors, AWindowMovedLaterOverTheOtherMonitorTakesItFromTheEvents) {
    PlacingManager manager;
    ASSERT_TRUE(manager.start(GetParam().primaryX, 0, 1024, 768));
    manager.moveLater(GetParam().otherX, 0, 1024, 768, 1.2);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "moved later";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_TOPMOST, "moved later", "moved later",
                                  WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    RECT rect = {};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0) << "placed over the primary first";
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    MSG message;
    for (timespec now = start; now.tv_sec - start.tv_sec < 3; clock_gettime(CLOCK_MONOTONIC, &now)) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        usleep(5000);
    }
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(rect.left, 0) << "the rectangle starts at the covered monitor's corner";
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(manager.drops, 0) << "the window was asked away from full screen";
    ASSERT_TRUE(SetCursorPos(512, 384));
    int rootX = 0, rootY = 0;
    pointerOnRoot(display, &rootX, &rootY);
    EXPECT_EQ(rootX, GetParam().otherX + 512);
    // The window stays until the process ends: out of the later cases' way.
    manager.stop();
    XUnmapWindow(display, x11WindowRecord(window)->xWindow);
    XSync(display, False);
    x11TakeMonitor(None);
}

// Run alone on a fresh server of modes_xorg_dummy_other60.conf. The test
// switches the other monitor on, so the server has not probed it since and
// reports it disconnected though lit, as Xorg's dummy driver does until its
// next full probe. A manager that shows the window over it (as awesome does,
// following the pointer) makes it the window's monitor all the same: it has
// nothing faster than its 60 Hz, so no monitor's mode changes, and the
// primary, without the window, keeps its own.
TEST_F(Desktop, UnprobedOtherMonitorShowingTheWindowIsTheWindows) {
    ASSERT_TRUE(xrandr("--addmode DUMMY1 1024x768_60"));
    ASSERT_TRUE(xrandr("--output DUMMY1 --mode 1024x768_60 --right-of DUMMY0 --output DUMMY0 --primary"));
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    bool unprobed = false;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (output && std::strcmp(output->name, "DUMMY1") == 0) {
            unprobed = output->connection != RR_Connected && output->crtc != None;
        }
        if (output) {
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    ASSERT_TRUE(unprobed) << "DUMMY1 is not the lit output reported disconnected that this case needs";

    PlacingManager manager;
    ASSERT_TRUE(manager.start(1024, 0, 1024, 768));
    EXPECT_EQ(startShell(&child, {}, MODES_SHELL_CHILD_PATH, "centre"), readyLine(60))
        << "the rectangle is the other monitor's, from (0, 0), at its own 60 Hz";
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_60") << "the primary, without the window, changed";
    EXPECT_EQ(outputState(display, "DUMMY1").mode, "1024x768_60");
    int x = -1, y = -1;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(shellWindowGeometry(display, &x, &y, &width, &height));
    EXPECT_EQ(x, 1024);
    int status = pressEscapeUntilGone(display, &child);
    ASSERT_NE(status, -1) << "Escape did not end the shell";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    manager.stop();
    xrandr("--output DUMMY1 --off --output DUMMY0 --mode 1024x768_60 --pos 0x0 --primary --fb 1024x768");
}

// Run with modes_xorg_dummy_other60.conf, where the other monitor lists
// 1024x768 at 60 Hz alone. A manager shows the full-screen window over the
// primary, then over the other monitor before any mode is listed (no message
// is pumped, so only the listing itself can notice): the modes listed are
// those of the monitor that shows the window, and a 100 Hz request changes
// nothing, as that monitor has nothing better; the primary keeps its 60 Hz.
TEST_P(TwoMonitors, OtherAt60OnlyTheWindowsMonitorIsListedAndNoneChanges) {
    PlacingManager manager;
    ASSERT_TRUE(manager.start(GetParam().primaryX, 0, 1024, 768));
    manager.moveLater(GetParam().otherX, 0, 1024, 768, 0.5);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "moved before the listing";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_TOPMOST, "moved before the listing",
                                  "moved before the listing", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    Window xWindow = x11WindowRecord(window)->xWindow;
    EXPECT_TRUE(waitUntil(5, [&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, xWindow, &attributes) && attributes.x == GetParam().otherX;
    })) << "the manager did not move the window";

    DEVMODEA mode = blankMode();
    DWORD count = 0;
    while (EnumDisplaySettingsA(nullptr, count, &mode)) {
        EXPECT_EQ(mode.dmDisplayFrequency, 60u) << "a mode of the monitor without the window";
        ++count;
    }
    EXPECT_EQ(count, 1u) << "the other monitor lists one mode";
    DEVMODEA fast = blankMode();
    fast.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    fast.dmPelsWidth = 1024;
    fast.dmPelsHeight = 768;
    fast.dmBitsPerPel = 24;
    fast.dmDisplayFrequency = 100;
    EXPECT_NE(ChangeDisplaySettingsA(&fast, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_60") << "the primary, without the window, changed";
    EXPECT_EQ(outputState(display, "DUMMY1").mode, "1024x768_60");
    ChangeDisplaySettingsA(nullptr, 0);
    manager.stop();
    XUnmapWindow(display, xWindow);
    XSync(display, False);
    x11TakeMonitor(None);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TwoMonitors,
                         testing::Values(Layout{"primary_left", "--right-of", 0, 1024},
                                         Layout{"primary_right", "--left-of", 1024, 0}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The primary's place with the other monitor on each of its four sides: its
// rectangle, the cursor (Windows' (0, 0) is the primary's corner, both ways)
// and where a window made at (0, 0) with the primary's size shows when no
// manager moves it.
TEST_F(Desktop, ThePrimaryKeepsItsPlaceOnEverySideOfTheOtherMonitor) {
    const struct {
        const char* placement;  // of the other monitor, DUMMY1, against the primary
        int x, y;               // the primary's corner on the screen
    } cases[] = {{"--right-of", 0, 0}, {"--left-of", 1024, 0}, {"--below", 0, 0}, {"--above", 0, 768}};
    ASSERT_TRUE(xrandr("--addmode DUMMY1 1024x768_60"));
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "on every side";
    RegisterClassA(&windowClass);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("the other monitor ") + c.placement + " the primary");
        ASSERT_TRUE(xrandr(std::string("--output DUMMY1 --mode 1024x768_60 ") + c.placement +
                           " DUMMY0 --output DUMMY0 --primary"));
        XSync(display, False);
        OutputState primary = outputState(display, "DUMMY0");
        ASSERT_EQ(primary.x, c.x);
        ASSERT_EQ(primary.y, c.y);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }

        X11Monitor monitor = {};
        ASSERT_TRUE(queryPrimaryMonitor(display, &monitor));
        EXPECT_EQ(monitor.x, c.x);
        EXPECT_EQ(monitor.y, c.y);
        EXPECT_EQ(monitor.width, 1024);
        EXPECT_EQ(monitor.height, 768);
        EXPECT_EQ(monitor.monitorCount, 2);

        ASSERT_TRUE(SetCursorPos(100, 200));
        int rootX = 0, rootY = 0;
        pointerOnRoot(display, &rootX, &rootY);
        EXPECT_EQ(rootX, c.x + 100);
        EXPECT_EQ(rootY, c.y + 200);
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, c.x + 300, c.y + 400);
        XSync(display, False);
        POINT point = {};
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, 300);
        EXPECT_EQ(point.y, 400);

        HWND window = CreateWindowExA(0, "on every side", "on every side", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768,
                                      nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        Window xWindow = x11WindowRecord(window)->xWindow;
        ASSERT_NE(xWindow, static_cast<Window>(None));
        XSync(display, False);
        int shownX = -1, shownY = -1;
        Window child = None;
        XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), 0, 0, &shownX, &shownY, &child);
        EXPECT_EQ(shownX, c.x) << "the window covers the primary";
        EXPECT_EQ(shownY, c.y) << "the window covers the primary";
        XUnmapWindow(display, xWindow);  // the window stays until the process ends: out of the way
        XSync(display, False);
        ASSERT_TRUE(xrandr("--output DUMMY1 --off --output DUMMY0 --mode 1024x768_60 --pos 0x0 --primary --fb 1024x768"));
    }
    xrandr("--delmode DUMMY1 1024x768_60");
}

// ---- Closed standard streams --------------------------------------------------

struct ClosedStreams {
    const char* name;
    bool stdinClosed, stdoutClosed, stderrClosed;
};

void PrintTo(const ClosedStreams& streams, std::ostream* out) {
    *out << streams.name;
}

class WithStreamsClosed : public Desktop, public testing::WithParamInterface<ClosedStreams> {};

TEST_P(WithStreamsClosed, TheProgramRunsAndEscapeEndsIt) {
    ChildOptions options = {};
    options.closeStdin = GetParam().stdinClosed;
    options.closeStdout = GetParam().stdoutClosed;
    options.closeStderr = GetParam().stderrClosed;
    startShell(&child, options);  // its "ready" line goes nowhere
    ASSERT_NE(child.pid, 0);
    bool changed = waitUntil(20, [&] {
        return outputState(display, "DUMMY0").mode == "1024x768_100" || waitpid(child.pid, nullptr, WNOHANG) != 0;
    });
    ASSERT_TRUE(changed && outputState(display, "DUMMY0").mode == "1024x768_100") << "the shell did not start";
    int status = pressEscapeUntilGone(display, &child);
    ASSERT_NE(status, -1) << "Escape did not end the shell";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(backAtDesktop());
}

INSTANTIATE_TEST_SUITE_P(Streams, WithStreamsClosed,
                         testing::Values(ClosedStreams{"stdout", false, true, false},
                                         ClosedStreams{"all_three", true, true, true}),
                         [](const testing::TestParamInfo<ClosedStreams>& info) {
                             return std::string(info.param.name);
                         });

// ---- The watcher --------------------------------------------------------------

// Why the watcher cannot start: no descriptors left, or no program installed.
struct NoWatcher {
    const char* name;
    const char* shellLine;  // in front of the program; null for none
    bool removeWatcher;     // run a private copy without its watcher
    const char* cause;      // what the one line names
};

void PrintTo(const NoWatcher& reason, std::ostream* out) {
    *out << reason.name;
}

class WithoutWatcher : public Desktop, public testing::WithParamInterface<NoWatcher> {};

TEST_P(WithoutWatcher, NoChangeIsMadeAndSigkillLeavesTheDesktop) {
    PrivateCopy copy = privateCopy();
    ASSERT_FALSE(copy.folder.empty());
    if (GetParam().removeWatcher) {
        ASSERT_EQ(unlink(copy.watcher.c_str()), 0);
    }
    ChildOptions options = {};
    options.shellLine = GetParam().shellLine;
    options.captureStderr = true;
    // Every faster mode fails its test, so the shell settles on the desktop's
    // own 60 Hz, which needs no change.
    EXPECT_EQ(startShell(&child, options, copy.program.c_str()), readyLine(60))
        << "the program runs at the desktop's mode";
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_60");
    EXPECT_FALSE(watcherOf(child.pid));
    kill(child.pid, SIGKILL);
    int status = finishChild(&child, 10);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
    EXPECT_TRUE(backAtDesktop());
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 1u) << "one line says why: " << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("display-mode-watcher cannot start"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().cause), std::string::npos) << errors[0];
    removeCopy(copy);
}

INSTANTIATE_TEST_SUITE_P(Reasons, WithoutWatcher,
                         testing::Values(NoWatcher{"no_descriptors",
                                                   // Five: the three streams, the X connection and one more.
                                                   "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 5; "
                                                   "exec \"$0\" \"$@\"",
                                                   false, "the limit of open files (ulimit -n 5) is reached"},
                                         NoWatcher{"not_installed", nullptr, true, "display-mode-watcher"}),
                         [](const testing::TestParamInfo<NoWatcher>& info) { return std::string(info.param.name); });

// Six descriptors: the three streams, the X connection and the watcher's
// socket pair, none above 5. The watcher takes its end where it is, so it
// starts, the mode goes to 100 Hz and Escape brings the desktop back.
TEST_F(Desktop, SixDescriptorsAreEnoughForTheWatcher) {
    ChildOptions options = {};
    options.shellLine = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 6; exec \"$0\" \"$@\"";
    options.captureStderr = true;
    ASSERT_EQ(startShell(&child, options), readyLine(100));
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_100");
    EXPECT_TRUE(watcherOf(child.pid));
    int status = pressEscapeUntilGone(display, &child);
    ASSERT_NE(status, -1) << "Escape did not end the shell";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(backAtDesktop());
    EXPECT_EQ(errorLines(&child), std::vector<std::string>{});
}

// Four descriptors: the three streams and the X connection, none left for the
// OpenGL driver. Once the line saying so is written, the display is known
// unusable: the mode is neither changed nor warned about, and no watcher is
// even tried (which would add a second line).
TEST_F(Desktop, ADisplayWhereOpenGlCannotStartKeepsItsModeWithOneLine) {
    ChildOptions options = {};
    // Why no leak check: LeakSanitizer needs descriptors of its own at the end.
    options.shellLine = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 4; "
                        "export ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"; exec \"$0\" \"$@\"";
    options.captureStderr = true;
    EXPECT_EQ(startShell(&child, options), "") << "no warning and no window";
    int status = finishChild(&child, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << std::hex << status;
    EXPECT_EQ(outputState(display, "DUMMY0").mode, desktopMode);
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 2u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("OpenGL cannot start on the X server"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("the limit of open files (ulimit -n 4) is reached"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "modes_shell_child: createAppWindow failed");
}

TEST_F(Desktop, AKilledWatcherIsReapedAndReplacedAndSigkillStillRestores) {
    ASSERT_EQ(startShell(&child), readyLine(100));
    std::vector<pid_t> first = watchersOf(child.pid);
    ASSERT_EQ(first.size(), 1u);
    kill(first[0], SIGKILL);
    EXPECT_TRUE(waitUntil(5, [&] {
        std::vector<pid_t> now = watchersOf(child.pid);
        return now.size() == 1 && now[0] != first[0];
    })) << "no new watcher";
    EXPECT_TRUE(waitUntil(5, [&] { return processGone(first[0]); })) << "the old watcher is left a zombie";
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_100");
    kill(child.pid, SIGKILL);
    int status = finishChild(&child, 10);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
    EXPECT_TRUE(waitUntil(5, [&] { return backAtDesktop(); })) << "the new watcher did not restore";
    EXPECT_TRUE(waitUntil(5, [&] { return !watcherOf(child.pid); }));
}

TEST_F(Desktop, AKilledWatcherThatCannotStartAgainPutsTheDesktopBack) {
    PrivateCopy copy = privateCopy();
    ASSERT_FALSE(copy.folder.empty());
    ChildOptions options = {};
    options.captureStderr = true;
    ASSERT_EQ(startShell(&child, options, copy.program.c_str()), readyLine(100));
    std::vector<pid_t> first = watchersOf(child.pid);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(unlink(copy.watcher.c_str()), 0);
    kill(first[0], SIGKILL);
    EXPECT_TRUE(waitUntil(5, [&] { return backAtDesktop(); })) << "the desktop's mode did not come back";
    EXPECT_TRUE(waitUntil(5, [&] { return processGone(first[0]); })) << "the old watcher is left a zombie";
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the program runs on";
    int status = pressEscapeUntilGone(display, &child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("display-mode-watcher ended and cannot start again"), std::string::npos) << errors[0];
    removeCopy(copy);
}

// ---- Inherited dispositions ---------------------------------------------------

TEST_F(Desktop, SignalsInheritedAsIgnoredStayIgnored) {
    // As nohup leaves SIGHUP, and a background job of a script SIGINT.
    ChildOptions options = {};
    options.shellLine = "trap '' HUP INT TERM; exec nohup \"$0\" \"$@\" 2>/dev/null";
    ASSERT_EQ(startShell(&child, options), readyLine(100));
    for (int signalNumber : {SIGHUP, SIGINT, SIGTERM}) {
        kill(child.pid, signalNumber);
    }
    timespec pause = {0, 300000000};
    nanosleep(&pause, nullptr);
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "a signal inherited as ignored ended the program";
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_100");
    int status = pressEscapeUntilGone(display, &child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(backAtDesktop());
}

// ---- A server that prefers 120 Hz ----------------------------------------------

TEST_F(Desktop, PreferredAbove100HzTheShellStillPicks100) {
    // XRandR lists the preferred 120 Hz first and the rates downwards; the
    // numbered list is ascending, so the rule of the shell finds 100 Hz.
    ASSERT_EQ(desktopMode, "1024x768_120") << "run with the config that prefers 120 Hz";
    std::vector<DWORD> rates;
    DEVMODEA mode = blankMode();
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i, mode = blankMode()) {
        if (mode.dmPelsWidth == 1024) {
            rates.push_back(mode.dmDisplayFrequency);
        }
    }
    EXPECT_EQ(rates, (std::vector<DWORD>{60, 75, 100, 120}));
    ASSERT_EQ(startShell(&child), readyLine(100));
    EXPECT_EQ(outputState(display, "DUMMY0").mode, "1024x768_100");
    int status = pressEscapeUntilGone(display, &child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(backAtDesktop()) << "back at 120 Hz";
}

// ---- The server going away -------------------------------------------------------

TEST_F(Desktop, AServerThatGoesAwayGivesOneLineAndStatus1) {
    const char* server = std::getenv("XORG_DUMMY_PID");
    ASSERT_NE(server, nullptr) << "with-xorg-dummy.sh exports the server's process id";
    ChildOptions options = {};
    options.captureStderr = true;
    ASSERT_EQ(startShell(&child, options), readyLine(100));
    display = nullptr;  // nothing is read back from a server that has gone
    kill(static_cast<pid_t>(std::atol(server)), SIGTERM);
    int status = finishChild(&child, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << std::hex << status;
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Error: lost the connection to the X server", 0), 0u) << errors[0];
}

}  // namespace
