#pragma once

// Shared between the Linux platform files only: the records behind HWND and HDC
// handles, and the hooks between the window file and the message, GDI and GLX files.
// Declares: DeviceContextRecord, FullScreenRenewal, WindowRecord;
//   x11WindowRecord, x11WindowRecordForX, x11DeviceContextRecord,
//   x11ApplicationWindow (for the message, GDI and GLX files);
//   x11RealizeWindow, x11RealizePendingWindows, x11RecreateWindowWithVisual
//   (window realising, for the pixel-format file and the layer's poll);
//   x11FollowWindowManager, x11TendFullScreenRenewals (for the message file
//   and the layer's poll); x11FollowFullScreenWindow (for the display modes);
//   x11RefuseOpenGl, x11OpenGlRefused (for the GLX files and the display modes). Includes x11_error_trap.h, which every user of
//   these records also needs.

#include <ctime>

#include <X11/Xlib.h>
#include <GL/glew.h>
#include <GL/glx.h>

#include "platform/linux/win32_api.h"
#include "platform/linux/x11_error_trap.h"

// One device context: the window's own (CS_OWNDC-style, one per window) or the
// root window's. A pixel format is set at most once.
struct DeviceContextRecord {
    struct WindowRecord* window;  // owner; never null once the record is in use
    int pixelFormat;              // 1-based index into the config list, 0 = none
    GLXFBConfig fbConfig;         // the config of pixelFormat
    GLXWindow glxWindow;          // GLX drawable over the X window, None until set
    HGDIOBJ font;                 // the font selected with SelectObject
    HGDIOBJ brush;                // the brush selected with SelectObject
};

// Where a renewal of the full-screen state stands (x11FollowWindowManager).
enum class FullScreenRenewal {
    none,
    dropping,   // the state was asked away; waiting for the manager to show it gone
    restoring,  // gone; it is asked back a moment later (x11TendFullScreenRenewals)
};

// One window made with CreateWindowExA, or the desktop (root) window.
struct WindowRecord {
    bool inUse;
    bool isDesktop;
    Window xWindow;
    Colormap colormap;  // created for a non-default visual, else None
    Visual* visual;
    int depth;
    WNDPROC windowProc;  // null for the desktop
    DWORD style;
    DWORD exStyle;
    char className[64];
    char caption[128];
    DeviceContextRecord dc;
    bool pending;                 // its X window waits for the pixel format (x11RealizeWindow)
    int rootX, rootY;             // the place asked for, on the root window, while pending
    int width, height;            // and the size
    bool fullScreen;              // the window manager was asked to show it full screen
    Window frame;                 // the manager's frame around it, None when not reparented
    int fullScreenRenewals;       // times it was asked again (x11FollowWindowManager)
    bool fullScreenRenewing;      // asked again; not yet back over its monitor
    FullScreenRenewal renewal;    // the renewal in progress
    timespec renewalSince;        // when it entered that step (monotonic clock)
    XID elsewhereOutput;          // the other monitor the manager shows it over, None when none
    timespec elsewhereSince;      // since when (monotonic clock)
};

// Record of a window handle, or null when the handle is not one of ours.
WindowRecord* x11WindowRecord(HWND window);

// Record of the window owning an X window, or null.
WindowRecord* x11WindowRecordForX(Window xWindow);

// Record of a device-context handle, or null when it is not one of ours.
DeviceContextRecord* x11DeviceContextRecord(HDC dc);

// The first application window that still exists, or null (the target of
// close requests that come from signals).
HWND x11ApplicationWindow();

// Makes the X window of a window that waits for its pixel format, on the
// visual given (null: the screen's default), and maps it when it has
// WS_VISIBLE. Does nothing for a window that exists on the server. False when
// the window cannot be made. A caller that syncs with the server right after
// (callerSyncs) spares the wait for the map where no window manager runs.
bool x11RealizeWindow(WindowRecord* record, XVisualInfo* visualInfo, bool callerSyncs = false);

// Makes every waiting window on the default visual: called before input is
// read, so a window whose format is never set still appears.
void x11RealizePendingWindows();

// Recreates the X window of a record with another visual (a pixel format may
// need one that differs from the window's), keeping its handle, name, state and
// mapping. Returns false when the new window cannot be made.
bool x11RecreateWindowWithVisual(WindowRecord* record, XVisualInfo* visualInfo);

// Follows the window manager from the events that report what it did
// (ReparentNotify, ConfigureNotify of the window or its frame, PropertyNotify
// of _NET_WM_STATE): a full-screen window moved off its monitor is asked to be
// full screen again, a few times at most, unless the manager shows it full
// screen over another monitor, which then becomes its own while no display
// mode has been changed (x11TendFullScreenRenewals). Never waits; the message pump calls
// it for every such event, whatever window it names.
void x11FollowWindowManager(const XEvent& event);

// Takes the monitor a manager shows our full-screen window over, when that is
// not the primary and no mode has been changed yet; true when it took one.
// For the display-mode calls only: it asks the server (a round trip or more).
bool x11FollowFullScreenWindow();

// Writes, once per connection, the line saying why OpenGL cannot start on
// the display: a limit of the process when one is reached (posix_limits.h),
// else displayReason, a line with one %s for the display's name.
void x11RefuseOpenGl(Display* display, const char* displayReason);

// True once that line has been written: the display is known unusable, and
// the display mode is left as it is.
bool x11OpenGlRefused();

// Sends the second half of every full-screen renewal that is due, and takes
// the monitor a manager has kept a window over for 0.3 s; never waits.
// The layer's poll calls it before each look at the queue.
void x11TendFullScreenRenewals();
