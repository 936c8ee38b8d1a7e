// Windows over Xlib: making, showing, moving and focusing them.
// Implements: CreateWindowExA, SetFocus, MoveWindow, GetWindowRect,
//   GetSystemMetrics, LoadIconA, x11RealizeWindow, x11RealizePendingWindows,
//   x11RecreateWindowWithVisual.
// A full-screen window the manager keeps over another monitor than the one
// asked for takes that monitor as the primary (x11TakeManagersMonitor,
// x11_fullscreen.h, which follows the window from then on).
// Every window carries the planet icon (x11_window_icon.h) and says which
// process on which machine owns it. The records and the class table are
// x11_window_records.cpp's.
// Leaves out: DestroyWindow (windows end with the process), parents and child
//   windows, menus, icons from resources, window styles other than a
//   borderless top-level (every window is borderless), the creation
//   parameter, and any screen but the default one.
// Positions are Windows' screen coordinates: (0, 0) is the primary monitor's
// top-left corner (x11_monitors.h), wherever it sits on the root window.
//
// One X window per window: a window of a CS_OWNDC class (one that will carry a
// pixel format) is made on the server when its format is set, on the visual
// that format needs, so it is never made twice and no stand-in is mapped. Until
// then it waits; the first call that needs it on the server (SetFocus,
// MoveWindow, GetWindowRect, PeekMessageA) makes it on the default visual.
//
// Under a window manager the window is managed and borderless; under an EWMH
// manager a top-most popup that covers the primary monitor is asked to be full
// screen (x11_window_manager.h). Without a manager it is override-redirect.

#include <cstring>
#include <ctime>

#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include "platform/linux/x11_cursor.h"
#include "platform/linux/x11_fullscreen.h"
#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_window_icon.h"
#include "platform/linux/x11_window_manager.h"
#include "platform/linux/x11_window_records.h"

namespace {

// Input the application sees; pointer motion is left out because the shell
// reads the cursor by polling and re-centres it every frame.
// Structure and property changes tell where the manager put the window
// (x11FollowWindowManager).
constexpr long windowEventMask =
    KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask;

// What this file keeps of its own: the windows themselves are x11_window_records.cpp's.
struct WindowFileState {
    bool keyboardSet;  // detectable auto-repeat is set on the connection
};

WindowFileState windowFileState = {};

// Waits (at most two seconds) until the server reports the window mapped.
// Why: Win32 callers expect a WS_VISIBLE window to be visible, and focusable,
// as soon as CreateWindowExA returns; XMapWindow is asynchronous.
void waitForMap(Display* display, Window xWindow) {
    XEvent event;
    for (int tries = 0; tries < 2000; ++tries) {
        if (XCheckTypedWindowEvent(display, xWindow, MapNotify, &event)) {
            return;
        }
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, xWindow, &attributes) && attributes.map_state == IsViewable) {
            return;
        }
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// The atoms describeXWindow sets, as internWindowAtoms fills them.
enum WindowAtom {
    utf8Atom,
    netWmNameAtom,
    deleteWindowAtom,
    protocolsAtom,
    netWmPidAtom,
    netWmIconAtom,
    windowAtomCount
};

// Looks up the atoms describeXWindow sets, in one round trip; Xlib keeps them,
// so the look-up of WM_PROTOCOLS inside XSetWMProtocols costs none either.
void internWindowAtoms(Display* display, Atom* atoms) {
    char utf8Name[] = "UTF8_STRING", netWmName[] = "_NET_WM_NAME", deleteName[] = "WM_DELETE_WINDOW",
         protocolsName[] = "WM_PROTOCOLS", pidName[] = "_NET_WM_PID", iconName[] = "_NET_WM_ICON";
    char* names[windowAtomCount] = {utf8Name, netWmName, deleteName, protocolsName, pidName, iconName};
    XInternAtoms(display, names, windowAtomCount, False, atoms);
}

// Says which process on which machine owns the window, so that a desktop can
// end a window that no longer answers: _NET_WM_PID and WM_CLIENT_MACHINE.
void describeOwner(Display* display, Window xWindow, Atom pidAtom) {
    unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(display, xWindow, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return;
    }
    char* hosts[1] = {host};
    XTextProperty machine = {};
    if (XStringListToTextProperty(hosts, 1, &machine)) {
        XSetWMClientMachine(display, xWindow, &machine);
        XFree(machine.value);
    }
}

// Sets the name, class, protocols, owner, icon and window-manager hints of a fresh X window
// (atoms from internWindowAtoms).
void describeXWindow(Display* display, WindowRecord* record, const Atom* atoms, bool managed, int x, int y,
                     int width, int height) {
    Window xWindow = record->xWindow;
    Atom utf8 = atoms[utf8Atom];
    XStoreName(display, xWindow, record->caption);
    XChangeProperty(display, xWindow, atoms[netWmNameAtom], utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(record->caption),
                    static_cast<int>(std::strlen(record->caption)));

    // Xlib's XClassHint takes non-const strings; it only reads them.
    char resourceName[64];
    char resourceClass[64];
    x11CopyName(resourceName, sizeof resourceName, record->className);
    x11CopyName(resourceClass, sizeof resourceClass, record->className);
    XClassHint classHint = {resourceName, resourceClass};
    XSetClassHint(display, xWindow, &classHint);

    Atom deleteWindow = atoms[deleteWindowAtom];
    XSetWMProtocols(display, xWindow, &deleteWindow, 1);
    describeOwner(display, xWindow, atoms[netWmPidAtom]);
    x11SetWindowIcon(display, xWindow, atoms[netWmIconAtom]);

    // The window takes keyboard input: managers give the focus by this hint.
    XWMHints wmHints = {};
    wmHints.flags = InputHint | StateHint;
    wmHints.input = True;
    wmHints.initial_state = NormalState;
    XSetWMHints(display, xWindow, &wmHints);

    // Ask the window manager to keep the requested place and size.
    XSizeHints sizeHints = {};
    sizeHints.flags = USPosition | USSize | PPosition | PSize;
    sizeHints.x = x;
    sizeHints.y = y;
    sizeHints.width = width;
    sizeHints.height = height;
    XSetWMNormalHints(display, xWindow, &sizeHints);

    if (!managed) {
        return;
    }
    // Motif hints: no decorations, the common way to ask for a borderless window.
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } motifHints = {2, 0, 0, 0, 0};
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, xWindow, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&motifHints), 5);
    // Set before mapping: the user has just asked for this window, so a
    // manager that guards the focus gives it the focus when it maps it.
    x11SetUserTime(display, xWindow);
    X11Monitor primary = {};
    record->fullScreen = (record->exStyle & WS_EX_TOPMOST) && (record->style & WS_POPUP) &&
                         x11EwmhManagerRunning(display) && x11PrimaryMonitor(true, &primary) &&
                         x11CoversMonitor(primary, x, y, width, height);
    if (record->fullScreen) {
        // Set before mapping, the window manager reads these when it manages the window.
        x11DescribeFullScreen(display, xWindow, primary);
    } else if (record->exStyle & WS_EX_TOPMOST) {
        // Set before mapping, the window manager reads it when it manages the window.
        Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
        XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&above), 1);
    }
}

// Creates the X window of a record with the given visual; None on failure.
Window createXWindow(Display* display, WindowRecord* record, Visual* visual, int depth, Colormap colormap,
                     bool managed, int x, int y, int width, int height) {
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.border_pixel = 0;
    attributes.event_mask = windowEventMask;
    attributes.colormap = colormap;
    attributes.override_redirect = managed ? False : True;
    unsigned long mask = CWBackPixel | CWBorderPixel | CWEventMask | CWColormap | CWOverrideRedirect;

    x11BeginErrorTrap(display);
    Window xWindow = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, depth, InputOutput, visual, mask, &attributes);
    // The atoms' round trip (none where Xlib knows them all) brings the creation's error too.
    Atom atoms[windowAtomCount] = {};
    internWindowAtoms(display, atoms);
    if (x11EndErrorTrapAfterReply(display) != Success) {
        return None;
    }
    record->xWindow = xWindow;
    record->visual = visual;
    record->depth = depth;
    describeXWindow(display, record, atoms, managed, x, y, width, height);
    x11ApplyCursorState(xWindow);
    return xWindow;
}

// Maps a window, waits for it (unless an override-redirect one and callerSyncs),
// and keeps a topmost window above the others; a full-screen one waits until
// the manager shows it so, which places it.
void showXWindow(Display* display, const WindowRecord* record, bool managed, bool callerSyncs) {
    unsigned long mapSerial = NextRequest(display);
    XMapRaised(display, record->xWindow);
    // Without a manager the server maps the window as it takes the request, so
    // the caller's own sync next shows it mapped as well as this wait would.
    if (managed || !callerSyncs) {
        waitForMap(display, record->xWindow);
    }
    if (!managed && (record->exStyle & WS_EX_TOPMOST)) {
        XRaiseWindow(display, record->xWindow);
    }
    X11Monitor primary = {};
    if (managed && record->fullScreen && x11PrimaryMonitor(false, &primary)) {
        // The monitor request is a message in practice: managers read
        // _NET_WM_FULLSCREEN_MONITORS from the client only that way.
        x11RequestFullScreen(display, record->xWindow, primary);
        X11Monitor placed = primary;
        if (x11WaitForFullScreen(display, record->xWindow, primary, mapSerial, &placed)) {
            x11TakeManagersMonitor(primary, placed);
        }
    }
    XFlush(display);
}

// Makes a waiting window's X window on a visual (null: the default) and shows
// it when it is visible; false when the server refuses it.
bool realizeWindow(Display* display, WindowRecord* record, XVisualInfo* visualInfo, bool callerSyncs) {
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    Colormap colormap = DefaultColormap(display, screen);
    Colormap own = None;
    if (visualInfo && visualInfo->visualid != XVisualIDFromVisual(visual)) {
        visual = visualInfo->visual;
        depth = visualInfo->depth;
        own = XCreateColormap(display, DefaultRootWindow(display), visual, AllocNone);
        colormap = own;
    }
    bool managed = x11WindowManagerRunning(display);
    if (createXWindow(display, record, visual, depth, colormap, managed, record->rootX, record->rootY,
                      record->width, record->height) == None) {
        if (own != None) {
            XFreeColormap(display, own);
        }
        return false;
    }
    record->colormap = own;
    record->pending = false;
    if (record->style & WS_VISIBLE) {
        showXWindow(display, record, managed, callerSyncs);
    }
    XFlush(display);
    return true;
}

// Under an EWMH manager, a mapped top-most popup moved (x, y in screen
// coordinates) to cover the primary monitor (as just read by the caller) is
// asked to be full screen with the client message. One that is full screen
// stays so: the monitor's mode may be about to change under it, and the
// manager fits it to the new size.
void requestFullScreenWhenCovering(Display* display, WindowRecord* record, const X11Monitor& primary, int x, int y,
                                   int width, int height) {
    if (record->fullScreen || !(record->exStyle & WS_EX_TOPMOST) || !(record->style & WS_POPUP)) {
        return;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, record->xWindow, &attributes) || attributes.override_redirect ||
        attributes.map_state != IsViewable || !x11EwmhManagerRunning(display) ||
        !x11CoversMonitor(primary, x + primary.x, y + primary.y, width, height)) {
        return;
    }
    record->fullScreen = true;
    x11RequestFullScreen(display, record->xWindow, primary);
}
}  // namespace

// Creates a borderless top-level X window; null without a display, with an
// unknown class, a bad size or a full table.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, LPVOID) {
    if (!className || width <= 0 || height <= 0) {
        return nullptr;
    }
    const WNDCLASSA* windowClass = x11FindWindowClass(className);
    if (!windowClass) {
        return nullptr;
    }
    Display* display = x11Display();
    if (!display) {
        return nullptr;
    }
    WindowRecord* record = x11FreeWindowRecord();
    if (!record) {
        return nullptr;
    }

    *record = WindowRecord{};
    record->windowProc = windowClass->lpfnWndProc;
    record->style = style;
    record->exStyle = exStyle;
    x11CopyName(record->className, sizeof record->className, className);
    x11CopyName(record->caption, sizeof record->caption, windowName);
    record->dc.window = record;

    int screen = DefaultScreen(display);
    // Windows' screen coordinates start at the primary monitor's corner.
    X11Monitor primary = {};
    x11PrimaryMonitor(true, &primary);
    record->rootX = x + primary.x;
    record->rootY = y + primary.y;
    record->width = width;
    record->height = height;
    // The visual it would get by default, until a pixel format chooses one.
    record->visual = DefaultVisual(display, screen);
    record->depth = DefaultDepth(display, screen);
    record->pending = (windowClass->style & CS_OWNDC) != 0;
    // A window waiting for its pixel format asks when it is made (realizeWindow).
    bool managed = !record->pending && x11WindowManagerRunning(display);
    if (!record->pending && createXWindow(display, record, DefaultVisual(display, screen), DefaultDepth(display, screen),
                                          DefaultColormap(display, screen), managed, record->rootX, record->rootY,
                                          width, height) == None) {
        *record = WindowRecord{};
        return nullptr;
    }
    record->inUse = true;
    x11TrackFullScreen(record);

    if (!windowFileState.keyboardSet) {
        // A held key then repeats KeyPress alone, without the synthetic
        // KeyRelease before each repeat; the message file copes with both.
        Bool supported = False;
        XkbSetDetectableAutoRepeat(display, True, &supported);
        windowFileState.keyboardSet = true;
    }
    installCloseSignals();

    HWND window = reinterpret_cast<HWND>(record);
    // Windows sends these synchronously during creation; the results are not
    // used to refuse the window.
    SendMessageA(window, WM_NCCREATE, 0, 0);
    SendMessageA(window, WM_CREATE, 0, 0);

    if (!record->pending && (style & WS_VISIBLE)) {
        showXWindow(display, record, managed, false);
    }
    XFlush(display);
    return window;
}

// Makes a waiting window's X window (see the header).
bool x11RealizeWindow(WindowRecord* record, XVisualInfo* visualInfo, bool callerSyncs) {
    Display* display = x11Display();
    if (!display || !record) {
        return false;
    }
    if (!record->pending) {
        return record->xWindow != None;
    }
    return realizeWindow(display, record, visualInfo, callerSyncs);
}

// Makes every waiting window on the default visual.
void x11RealizePendingWindows() {
    Display* display = x11Display();
    if (!display) {
        return;
    }
    for (WindowRecord* record = x11NextWindowRecord(nullptr); record; record = x11NextWindowRecord(record)) {
        if (record->pending) {
            realizeWindow(display, record, nullptr, false);
        }
    }
}

// Replaces a record's X window by one with another visual (see the header).
bool x11RecreateWindowWithVisual(WindowRecord* record, XVisualInfo* visualInfo) {
    Display* display = x11Display();
    if (!display || !record || record->isDesktop || !visualInfo) {
        return false;
    }
    Window oldWindow = record->xWindow;
    Colormap oldColormap = record->colormap;
    XWindowAttributes attributes;
    x11BeginErrorTrap(display);
    Status status = XGetWindowAttributes(display, oldWindow, &attributes);
    Window child;
    int rootX = 0, rootY = 0;
    XTranslateCoordinates(display, oldWindow, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
    if (x11EndErrorTrap(display) != Success || !status) {
        return false;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);

    bool managed = x11WindowManagerRunning(display);
    Colormap colormap = XCreateColormap(display, DefaultRootWindow(display), visualInfo->visual, AllocNone);
    if (createXWindow(display, record, visualInfo->visual, visualInfo->depth, colormap, managed, rootX, rootY,
                      attributes.width, attributes.height) == None) {
        XFreeColormap(display, colormap);
        record->xWindow = oldWindow;
        return false;
    }
    record->colormap = colormap;
    if (attributes.map_state != IsUnmapped) {
        showXWindow(display, record, managed, false);
        if (focus == oldWindow) {
            x11BeginErrorTrap(display);
            XSetInputFocus(display, record->xWindow, RevertToParent, CurrentTime);
            x11EndErrorTrap(display);
        }
    }
    x11ForgetCursorWindow(oldWindow);
    XDestroyWindow(display, oldWindow);
    if (oldColormap != None) {
        XFreeColormap(display, oldColormap);
    }
    XFlush(display);
    return true;
}

// Gives a mapped window the keyboard focus; returns the window that had it
// (null when it was none of ours), or null for a bad handle.
HWND SetFocus(HWND window) {
    Display* display = x11Display();
    WindowRecord* record = x11WindowRecord(window);
    if (!display || !record || record->isDesktop || !x11RealizeWindow(record, nullptr)) {
        return nullptr;
    }
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    WindowRecord* previous = x11WindowRecordForX(focus);

    // Why the check: XSetInputFocus on a window that is not viewable is a
    // BadMatch error.
    XWindowAttributes attributes;
    x11BeginErrorTrap(display);
    Status status = XGetWindowAttributes(display, record->xWindow, &attributes);
    bool viewable = status && attributes.map_state == IsViewable;
    if (viewable) {
        XSetInputFocus(display, record->xWindow, RevertToParent, CurrentTime);
    }
    bool managed = viewable && !attributes.override_redirect && x11EwmhManagerRunning(display);
    x11EndErrorTrap(display);
    if (managed) {
        // So the manager marks it active too and does not hand the focus back
        // (and GNOME Shell leaves its overview, which would keep the keys).
        x11RequestActivation(display, record->xWindow);
    }
    return reinterpret_cast<HWND>(previous);
}

// Moves and resizes a window; FALSE for a bad handle, size or X error.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
    Display* display = x11Display();
    WindowRecord* record = x11WindowRecord(window);
    if (!display || !record || record->isDesktop || width <= 0 || height <= 0 ||
        !x11RealizeWindow(record, nullptr)) {
        return FALSE;
    }
    X11Monitor primary = {};
    bool havePrimary = x11PrimaryMonitor(true, &primary);
    x11BeginErrorTrap(display);
    XMoveResizeWindow(display, record->xWindow, x + primary.x, y + primary.y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
    if (havePrimary) {
        requestFullScreenWhenCovering(display, record, primary, x, y, width, height);
    }
    // The covering check's reply, where it asks, brings the move's error too.
    return x11EndErrorTrapAfterReply(display) == Success ? TRUE : FALSE;
}

// The window's rectangle in screen coordinates (the primary monitor's corner is
// 0, 0), as the window manager placed it. Only read, never changed here: the
// manager's moves are followed where their events arrive (x11FollowWindowManager).
BOOL GetWindowRect(HWND window, RECT* rect) {
    Display* display = x11Display();
    WindowRecord* record = x11WindowRecord(window);
    if (!display || !record || !rect || !x11RealizeWindow(record, nullptr)) {
        return FALSE;
    }
    int x = 0, y = 0, width = 0, height = 0;
    if (!x11ReadRootRectangle(display, record->xWindow, &x, &y, &width, &height)) {
        return FALSE;
    }
    X11Monitor primary = {};
    x11PrimaryMonitor(false, &primary);
    rect->left = x - primary.x;
    rect->top = y - primary.y;
    rect->right = rect->left + static_cast<LONG>(width);
    rect->bottom = rect->top + static_cast<LONG>(height);
    return TRUE;
}

// Width and height of the primary monitor; 0 for anything else.
int GetSystemMetrics(int index) {
    X11Monitor primary = {};
    if (!x11PrimaryMonitor(true, &primary)) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return primary.width;
        case SM_CYSCREEN:
            return primary.height;
        default:
            return 0;
    }
}

// There are no icon resources on Linux: always null.
HICON LoadIconA(HINSTANCE, LPCSTR) {
    return nullptr;
}
