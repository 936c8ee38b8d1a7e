#pragma once

// The full-screen renewal machine (x11_fullscreen.cpp): its own record per
// window, following what the window manager does with a window asked to be
// full screen, and the monitor such a window is shown over. For the window
// file (registering windows, the monitor a manager chose at the first map),
// the message pump (events), the layer's poll (due renewals) and the display
// modes (the monitor before a mode change).
// Declares: x11TrackFullScreen, x11TakeManagersMonitor, x11FollowWindowManager,
//   x11TendFullScreenRenewals, x11FollowFullScreenWindow. Includes
//   x11_monitors.h for X11Monitor.

#include <X11/Xlib.h>

#include "platform/linux/x11_monitors.h"

struct WindowRecord;

// Starts following a window just made (its record stays in use for the
// process's life); its full-screen flag and X window are read from the record
// whenever an event or a renewal needs them. Does nothing when the table is full.
void x11TrackFullScreen(WindowRecord* window);

// Follows a manager that shows the full-screen window over another monitor
// (placed) than the one asked for: that monitor becomes the primary
// (x11_monitors.h), so no request fights the manager and its mode is the one
// changed. Only while no mode has been changed: the desktop saved is the old
// monitor's.
void x11TakeManagersMonitor(const X11Monitor& asked, const X11Monitor& placed);

// Follows the window manager from the events that report what it did
// (ReparentNotify, ConfigureNotify of the window or its frame, PropertyNotify
// of _NET_WM_STATE): a full-screen window moved off its monitor is asked to be
// full screen again, a few times at most, unless the manager shows it full
// screen over another monitor, which then becomes its own while no display
// mode has been changed (x11TendFullScreenRenewals). Never waits; the message pump calls
// it for every such event, whatever window it names.
void x11FollowWindowManager(const XEvent& event);

// Sends the second half of every full-screen renewal that is due, and takes
// the monitor a manager has kept a window over for 0.3 s; never waits.
// The layer's poll calls it before each look at the queue.
void x11TendFullScreenRenewals();

// Takes the monitor a manager shows our full-screen window over, when that is
// not the primary and no mode has been changed yet; true when it took one.
// For the display-mode calls only: it asks the server (a round trip or more).
bool x11FollowFullScreenWindow();
