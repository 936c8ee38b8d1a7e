#pragma once

// Talking to the window manager (x11_window_manager.cpp): whether one runs,
// asking an EWMH manager for a full-screen window the way desktops expect, and
// activating a window (GNOME Shell's overview left first). For the window and
// full-screen files (and its test); knows nothing of Win32.
// Declares: x11WindowManagerRunning, x11EwmhManagerRunning, x11ManagerNamed,
//   x11RootRectangle, x11ReadRootRectangle,
//   x11CoversMonitor, x11DescribeFullScreen, x11RequestFullScreen,
//   x11DropFullScreen, x11ShowsFullScreen, x11ServerTime, x11SetUserTime,
//   x11RequestActivation, x11WaitForFullScreen. Includes x11_monitors.h for
//   X11Monitor.

#include <X11/Xlib.h>

#include "platform/linux/x11_monitors.h"

// True when a window manager runs on the default screen: the ICCCM WM_Sn
// selection has an owner, or the root names an EWMH supporting window.
bool x11WindowManagerRunning(Display* display);

// True when an EWMH manager runs: the root's _NET_SUPPORTING_WM_CHECK names a
// window whose own property names itself.
bool x11EwmhManagerRunning(Display* display);

// True when an EWMH manager runs and its supporting window's _NET_WM_NAME is
// exactly `name` (mutter run by GNOME Shell names itself "GNOME Shell").
bool x11ManagerNamed(Display* display, const char* name);

// The window's rectangle on the root window; false when it cannot be read.
// X protocol errors are the caller's to trap (a reply trap is enough).
bool x11RootRectangle(Display* display, Window xWindow, int* x, int* y, int* width, int* height);

// The same inside a reply trap of its own: false when the window is gone.
bool x11ReadRootRectangle(Display* display, Window xWindow, int* x, int* y, int* width, int* height);

// True when the root rectangle (x, y, width, height) is exactly the monitor's.
bool x11CoversMonitor(const X11Monitor& monitor, int x, int y, int width, int height);

// Before the first map: the window's _NET_WM_STATE asks for full screen and
// above, _NET_WM_BYPASS_COMPOSITOR is 1, and with more than one monitor
// _NET_WM_FULLSCREEN_MONITORS names the monitor on all four sides.
void x11DescribeFullScreen(Display* display, Window xWindow, const X11Monitor& monitor);

// On a mapped window: the same requests as client messages to the root, the
// form a manager reads once it manages the window.
void x11RequestFullScreen(Display* display, Window xWindow, const X11Monitor& monitor);

// Asks the manager to take the full-screen state away from a mapped window.
// Renewing the state (away, then back with x11RequestFullScreen) makes the
// manager place the window anew. Why: weston's X window manager moves a
// full-screen window below its panel when the hidden cursor is first warped
// over it.
void x11DropFullScreen(Display* display, Window xWindow);

// True when the window's _NET_WM_STATE holds _NET_WM_STATE_FULLSCREEN. X
// protocol errors are the caller's to trap (a reply trap is enough).
bool x11ShowsFullScreen(Display* display, Window xWindow);

// The server's time now, read from the PropertyNotify of a zero-length append
// to a property of the window (which must select PropertyChangeMask); one
// round trip. CurrentTime (0) only when the event never came.
Time x11ServerTime(Display* display, Window xWindow);

// Before the first map: _NET_WM_USER_TIME is the server's time now, so a
// manager that prevents focus stealing sees a window the user has just asked
// for and focuses it. Nothing is set when no time could be read (a 0 there
// would ask the manager not to focus the window).
void x11SetUserTime(Display* display, Window xWindow);

// Asks the manager to activate (raise and focus) a mapped window, as an
// application does for its own new window: source indication 1 and the
// server's time now. Nothing is sent when no time could be read (managers
// distrust a request with a time of 0). Under GNOME Shell its overview is left
// first (dbus_shell_overview.h: a bus round trip of at most half a second,
// made outside any X error trap), since the shell keeps the overview, with the
// keys and pointer, over an activated window. Its X requests sit in an error
// trap of their own: a window gone meanwhile is no error of the caller's.
void x11RequestActivation(Display* display, Window xWindow);

// Waits (at most a second) until the manager shows the mapped window full
// screen: it has written _NET_WM_STATE since the map (from request mapSerial,
// the map's, on), the state holds _NET_WM_STATE_FULLSCREEN, and the window
// covers the monitor asked for where that is the only monitor or the manager
// lists _NET_WM_FULLSCREEN_MONITORS in _NET_SUPPORTED (at once), or has
// covered one monitor for 0.25 s (or does so when the second is up): the
// monitor asked for, or another where a manager that does not honour
// _NET_WM_FULLSCREEN_MONITORS puts it (the pointer's or the focused one).
// Why: the manager answers asynchronously, and the window's first rectangle
// and focus should be the placed ones. True when it is shown so; *placed is
// then the monitor it covers.
bool x11WaitForFullScreen(Display* display, Window xWindow, const X11Monitor& monitor, unsigned long mapSerial,
                          X11Monitor* placed);
