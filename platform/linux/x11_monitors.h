#pragma once

// The primary monitor of the X screen (x11_monitors.cpp), which stands for
// Windows' primary display: its size is the screen size the program sees, its
// top-left corner is (0, 0) of the program's window coordinates, and only its
// mode is listed and changed. For the window, full-screen, window-manager,
// cursor and message files and the display-mode module; knows nothing of Win32.
// Declares: X11Monitor, X11PrimaryReads; x11HasRandr13, queryPrimaryMonitor,
//   queryPrimaryMonitorIn, queryPrimaryMonitorKeeping,
//   x11PrimaryMonitor, x11NoteMonitorEvent, x11MonitorAt, x11TakeMonitor.
//
// A window manager may put the full-screen window over another monitor than
// the one asked for; the full-screen file then makes that monitor the primary
// of this process (x11TakeManagersMonitor in x11_fullscreen.h, x11TakeMonitor), so its mode is the one changed and the
// window's and the cursor's coordinates start at its corner.

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// One monitor: its place and size on the root window, and how the window
// manager counts it.
struct X11Monitor {
    int x, y, width, height;  // root coordinates
    int xineramaIndex;        // index in the order _NET_WM_FULLSCREEN_MONITORS uses
                              // (RandR monitors, which Xinerama lists alike); -1 unknown
    int monitorCount;         // monitors on the screen, at least 1
    XID output;               // the RandR output, None without RandR
    XID crtc;                 // the CRTC that drives it, None without RandR
};

// True when the server speaks RandR 1.3 or later (outputs, CRTCs, the primary
// output, current resources). Every RandR request but the extension query
// waits for this answer: on a server without RandR, Xlib would print
// "extension "RANDR" missing" for each. Asks the server once per connection.
bool x11HasRandr13(Display* display);

// Fills *out with the primary monitor: the output taken with x11TakeMonitor
// while it is lit, else RandR's primary output, else the first connected
// output that a CRTC drives; the whole screen without RandR (1.3 or
// later) or without any lit output. Returns false only without a display.
bool queryPrimaryMonitor(Display* display, X11Monitor* out);

// The same choice among the outputs of screen resources the caller has
// fetched already, so that one fetch serves a whole mode listing or change
// (display_modes.cpp): asks the server for output and CRTC records and the
// monitor count only. With null resources, or no output lit, *out is the
// whole screen with output and crtc None. False only without a working
// connection.
bool queryPrimaryMonitorIn(Display* display, XRRScreenResources* resources, X11Monitor* out);

// What a read of the primary monitor fetched on the way, for a caller that
// needs the same (the mode listing), so it asks the server once.
struct X11PrimaryReads {
    XRROutputInfo* output;  // the primary monitor's output, null when none is lit; the caller frees it
    XRRCrtcInfo* crtc;      // the CRTC that drives it, null likewise; the caller frees it
    RROutput primarySet;    // RandR's primary output (None where none is set), when primaryRead
    bool primaryRead;       // false when a taken output was lit and RandR's primary was not asked
};

// queryPrimaryMonitorIn, handing the output, CRTC and RandR primary it read
// to reads (null: none are kept).
bool queryPrimaryMonitorKeeping(Display* display, XRRScreenResources* resources, X11Monitor* out,
                                X11PrimaryReads* reads);

// The primary monitor of the process's connection: the cached copy (for
// calls made every frame), read from the server when nothing is cached (at
// first, and after RandR reported a change). With fresh set, RandR's events
// sent so far are taken in first (one round trip), so the copy is as the
// server has it now; without RandR, fresh reads it again. False without a
// display.
bool x11PrimaryMonitor(bool fresh, X11Monitor* out);

// Takes a RandR change event (the screen, a CRTC or an output changed) from
// the message pump and drops the cached copy, so the next read asks afresh.
// False for any other event. Never waits.
bool x11NoteMonitorEvent(XEvent* event);

// The lit monitor whose rectangle on the root is exactly (x, y, width,
// height), asked of the server; false when none is.
bool x11MonitorAt(int x, int y, int width, int height, X11Monitor* out);

// Makes the monitor of that RandR output the primary one from now on (see
// above; None: RandR's choice again), and drops the cached copy.
void x11TakeMonitor(XID output);
