// The window manager: detection, the EWMH full-screen requests and activation.
// Implements: x11WindowManagerRunning, x11EwmhManagerRunning, x11ManagerNamed,
//   x11RootRectangle, x11ReadRootRectangle,
//   x11CoversMonitor, x11DescribeFullScreen, x11RequestFullScreen,
//   x11DropFullScreen, x11ShowsFullScreen, x11ServerTime, x11SetUserTime,
//   x11RequestActivation, x11WaitForFullScreen.
// Leaves out: every other EWMH state and hint (maximised, sticky, struts,
//   window types, _NET_WM_USER_TIME_WINDOW, updates of the user time on
//   input, startup notification), the older Gnome and KDE full-screen hints, and
//   managers that are not EWMH ones (those get no full-screen request; the
//   window is a borderless managed window there).

#include "platform/linux/x11_window_manager.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <X11/Xatom.h>

#include "platform/linux/dbus_shell_overview.h"
#include "platform/linux/posix_time.h"
#include "platform/linux/x11_error_trap.h"

namespace {

// EWMH's source indication for requests from an ordinary application.
constexpr long sourceApplication = 1;
// _NET_WM_STATE's actions that take a state away and add it.
constexpr long stateRemove = 0;
constexpr long stateAdd = 1;

// The one window a property of type WINDOW on the given window names, or None.
Window windowProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_WINDOW && format == 32 && count == 1) {
        found = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    }
    if (data) {
        XFree(data);
    }
    return found;
}

// True when the window's ATOM-list property holds the atom.
bool listsAtom(Display* display, Window window, const char* property, Atom wanted) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 4096, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const unsigned long* atoms = reinterpret_cast<unsigned long*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            found = atoms[i] == wanted;
        }
    }
    if (data) {
        XFree(data);
    }
    return found;
}

// True when the window's _NET_WM_STATE lists the atom.
bool hasState(Display* display, Window window, Atom state) {
    return listsAtom(display, window, "_NET_WM_STATE", state);
}

// Sends one EWMH client message about the window to the root, the way window
// managers expect clients to ask.
void sendToRoot(Display* display, Window xWindow, const char* messageType, const long (&data)[5]) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow;
    event.xclient.message_type = XInternAtom(display, messageType, False);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i) {
        event.xclient.data.l[i] = data[i];
    }
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

}  // namespace

namespace {

// True when _NET_SUPPORTING_WM_CHECK (check, None where no client has made the
// atom) on the root names a live window that names itself (a stale property
// of a manager that has gone names a dead window).
bool supportingWindowLive(Display* display, Atom check) {
    if (check == None) {
        return false;
    }
    Window supporting = windowProperty(display, DefaultRootWindow(display), check);
    if (supporting == None) {
        return false;
    }
    x11BeginReplyTrap(display);
    Window self = windowProperty(display, supporting, check);
    bool live = x11EndReplyTrap(display) == Success;
    return live && self == supporting;
}

}  // namespace

// True for an ICCCM selection owner or an EWMH supporting window. Both atoms
// are looked up in one round trip, without making them: a selection whose atom
// no client has made has no owner.
bool x11WindowManagerRunning(Display* display) {
    char selectionName[32];
    std::snprintf(selectionName, sizeof selectionName, "WM_S%d", DefaultScreen(display));
    char checkName[] = "_NET_SUPPORTING_WM_CHECK";
    char* names[] = {selectionName, checkName};
    Atom atoms[2] = {None, None};
    XInternAtoms(display, names, 2, True, atoms);
    if (atoms[0] != None && XGetSelectionOwner(display, atoms[0]) != None) {
        return true;
    }
    return supportingWindowLive(display, atoms[1]);
}

// True when _NET_SUPPORTING_WM_CHECK on the root names a live window that names
// itself (a stale property of a manager that has gone names a dead window).
bool x11EwmhManagerRunning(Display* display) {
    return supportingWindowLive(display, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True));
}

// The supporting window's _NET_WM_NAME (UTF8_STRING), compared whole.
bool x11ManagerNamed(Display* display, const char* name) {
    if (!x11EwmhManagerRunning(display)) {
        return false;
    }
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    Atom wmName = XInternAtom(display, "_NET_WM_NAME", True);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (check == None || wmName == None || utf8 == None) {
        return false;
    }
    Window supporting = windowProperty(display, DefaultRootWindow(display), check);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    size_t length = strlen(name);
    x11BeginReplyTrap(display);
    int status = XGetWindowProperty(display, supporting, wmName, 0, static_cast<long>(length / 4 + 1), False, utf8,
                                    &type, &format, &count, &after, &data);
    bool named = x11EndReplyTrap(display) == Success && status == Success && data && type == utf8 && format == 8 &&
                 after == 0 && count == length && memcmp(data, name, length) == 0;
    if (data) {
        XFree(data);
    }
    return named;
}

// The window's rectangle on the root: two requests with replies, no sync.
bool x11RootRectangle(Display* display, Window xWindow, int* x, int* y, int* width, int* height) {
    Window root = None, child = None;
    int localX = 0, localY = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, xWindow, &root, &localX, &localY, &w, &h, &border, &depth) ||
        !XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), 0, 0, x, y, &child)) {
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// The same in a reply trap of its own. Read every frame by the camera, so it
// costs no round trip beyond the two replies.
bool x11ReadRootRectangle(Display* display, Window xWindow, int* x, int* y, int* width, int* height) {
    x11BeginReplyTrap(display);
    bool read = x11RootRectangle(display, xWindow, x, y, width, height);
    return x11EndReplyTrap(display) == Success && read;
}

// Exact comparison with the monitor's rectangle.
bool x11CoversMonitor(const X11Monitor& monitor, int x, int y, int width, int height) {
    return x == monitor.x && y == monitor.y && width == monitor.width && height == monitor.height;
}

// Sets the full-screen properties a manager reads when it manages the window.
void x11DescribeFullScreen(Display* display, Window xWindow, const X11Monitor& monitor) {
    Atom states[2] = {XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False),
                      XInternAtom(display, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states), 2);
    // Why: a compositor then leaves the window out of its composition and
    // shows it directly, which full-screen games and demos ask for.
    long bypass = 1;
    XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&bypass), 1);
    if (monitor.monitorCount > 1 && monitor.xineramaIndex >= 0) {
        long sides[4] = {monitor.xineramaIndex, monitor.xineramaIndex, monitor.xineramaIndex, monitor.xineramaIndex};
        XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_FULLSCREEN_MONITORS", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(sides), 4);
    }
}

// The client messages for a window the manager already manages.
void x11RequestFullScreen(Display* display, Window xWindow, const X11Monitor& monitor) {
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const long state[5] = {stateAdd, static_cast<long>(fullScreen), 0, sourceApplication, 0};
    sendToRoot(display, xWindow, "_NET_WM_STATE", state);
    if (monitor.monitorCount > 1 && monitor.xineramaIndex >= 0) {
        long index = monitor.xineramaIndex;
        const long sides[5] = {index, index, index, index, sourceApplication};
        sendToRoot(display, xWindow, "_NET_WM_FULLSCREEN_MONITORS", sides);
    }
    XFlush(display);
}

// Takes the full-screen state away; x11RequestFullScreen gives it back.
void x11DropFullScreen(Display* display, Window xWindow) {
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const long state[5] = {stateRemove, static_cast<long>(fullScreen), 0, sourceApplication, 0};
    sendToRoot(display, xWindow, "_NET_WM_STATE", state);
    XFlush(display);
}

// Whether _NET_WM_STATE holds the full-screen state.
bool x11ShowsFullScreen(Display* display, Window xWindow) {
    return hasState(display, xWindow, XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
}

namespace {

// The PropertyNotify of one property on one window (XCheckIfEvent's test).
Bool isPropertyNotify(Display*, XEvent* event, XPointer argument) {
    const XPropertyEvent* wanted = reinterpret_cast<const XPropertyEvent*>(argument);
    return event->type == PropertyNotify && event->xproperty.window == wanted->window &&
           event->xproperty.atom == wanted->atom;
}

}  // namespace

// A zero-length append changes nothing but is still reported, with the
// server's time: the ICCCM's way for a client to learn the time. The event is
// queued before the reply that ends XSync, so one round trip finds it; it is
// taken out of the queue, every other event stays.
Time x11ServerTime(Display* display, Window xWindow) {
    XPropertyEvent wanted = {};
    wanted.window = xWindow;
    wanted.atom = XInternAtom(display, "_X11_LAYER_TIME_PROBE", False);
    // Why a reply trap and an XSync of its own: the sync's reply brings any
    // error, and it syncs also inside a caller's trap.
    x11BeginReplyTrap(display);
    XChangeProperty(display, xWindow, wanted.atom, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XSync(display, False);
    bool failed = x11EndReplyTrap(display) != Success;
    XEvent event;
    if (failed || !XCheckIfEvent(display, &event, isPropertyNotify, reinterpret_cast<XPointer>(&wanted))) {
        return CurrentTime;
    }
    return event.xproperty.time;
}

// _NET_WM_USER_TIME from the server's clock.
void x11SetUserTime(Display* display, Window xWindow) {
    Time now = x11ServerTime(display, xWindow);
    if (now == CurrentTime) {
        return;
    }
    long value = static_cast<long>(now);
    XChangeProperty(display, xWindow, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

// _NET_ACTIVE_WINDOW from an application, at the server's time now.
void x11RequestActivation(Display* display, Window xWindow) {
    if (x11ManagerNamed(display, "GNOME Shell")) {
        dbusLeaveShellOverview();
    }
    x11BeginErrorTrap(display);
    Time now = x11ServerTime(display, xWindow);
    if (now != CurrentTime) {
        const long data[5] = {sourceApplication, static_cast<long>(now), 0, 0, 0};
        sendToRoot(display, xWindow, "_NET_ACTIVE_WINDOW", data);
    }
    x11EndErrorTrap(display);
    XFlush(display);
}

namespace {

// What managerWroteState looks for, and whether it has been seen.
struct StateWrite {
    Window window;
    Atom state;
    unsigned long since;
    bool seen;
};

// XCheckIfEvent's test that only looks: notes a PropertyNotify of the
// window's _NET_WM_STATE from request `since` on, and takes no event.
Bool noteStateWrite(Display*, XEvent* event, XPointer argument) {
    StateWrite* write = reinterpret_cast<StateWrite*>(argument);
    if (event->type == PropertyNotify && event->xproperty.window == write->window &&
        event->xproperty.atom == write->state && event->xany.serial >= write->since) {
        write->seen = true;
    }
    return False;
}

// True once the queue holds the sign that someone else (the manager) wrote
// the window's _NET_WM_STATE after the map; every event stays queued.
bool managerWroteState(Display* display, StateWrite* write) {
    XEvent unused;
    if (!write->seen) {
        XCheckIfEvent(display, &unused, noteStateWrite, reinterpret_cast<XPointer>(write));
    }
    return write->seen;
}

// True when the root's _NET_SUPPORTED lists the atom.
bool managerSupports(Display* display, Atom wanted) {
    return listsAtom(display, DefaultRootWindow(display), "_NET_SUPPORTED", wanted);
}

}  // namespace

// Polls the window's state and place until the manager has made it full
// screen over one monitor and, unless that is sure to be its place, left it
// there for a moment. Why the manager's write: until it has managed the
// window, the state read is the one the window set itself, at the place it
// asked for. Why the moment (0.25 s): a manager may write the state first and
// move the window to the monitor of its choice a little later (awesome: about
// 15 ms), or, honouring the monitor request, first place it over the
// pointer's monitor and move it once it reads the request. Sure without the
// moment: the monitor asked for where it is the only one, or where the
// manager lists _NET_WM_FULLSCREEN_MONITORS as supported.
bool x11WaitForFullScreen(Display* display, Window xWindow, const X11Monitor& monitor, unsigned long mapSerial,
                          X11Monitor* placed) {
    constexpr double deadline = 1.0, settle = 0.25;
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    StateWrite write = {xWindow, XInternAtom(display, "_NET_WM_STATE", False), mapSerial, false};
    timespec start = {}, heldSince = {};
    start = posixNow();
    X11Monitor held = {};
    bool holding = false;
    // Why asked once: _NET_SUPPORTED is the manager's, written at its start.
    bool sure = monitor.monitorCount <= 1 ||
                managerSupports(display, XInternAtom(display, "_NET_WM_FULLSCREEN_MONITORS", False));
    for (;;) {
        int x = 0, y = 0, width = 0, height = 0;
        x11BeginReplyTrap(display);
        bool shown = managerWroteState(display, &write) && hasState(display, xWindow, fullScreen) &&
                     x11RootRectangle(display, xWindow, &x, &y, &width, &height);
        if (x11EndReplyTrap(display) != Success) {
            return false;  // the window is gone
        }
        X11Monitor over = monitor;
        bool asked = shown && x11CoversMonitor(monitor, x, y, width, height);
        if (asked && sure) {
            *placed = monitor;
            return true;
        }
        bool covering = asked || (shown && x11MonitorAt(x, y, width, height, &over));
        if (!covering) {
            holding = false;
        } else if (!holding || over.output != held.output || over.x != held.x || over.y != held.y) {
            holding = true;
            held = over;
            heldSince = posixNow();
        }
        bool late = posixSecondsSince(start) >= deadline;
        if (holding && (late || posixSecondsSince(heldSince) >= settle)) {
            *placed = held;
            return true;
        }
        if (late) {
            return false;
        }
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}
