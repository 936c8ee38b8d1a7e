#pragma once

// Shared between the Linux platform files only: the records behind HWND and HDC
// handles, the error trap around X requests, and the hooks between the window,
// message, cursor and GLX files.

#include <X11/Xlib.h>
#include <GL/glew.h>
#include <GL/glx.h>

#include "platform/linux/win32_api.h"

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

// One window made with CreateWindowExA, or the desktop (root) window.
struct WindowRecord {
    bool inUse;
    unsigned long generation;  // connection it was made on (x11DisplayGeneration)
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
    int fullScreenRenewals;       // times it was asked again (x11KeepFullScreen)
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
// the window cannot be made.
bool x11RealizeWindow(WindowRecord* record, XVisualInfo* visualInfo);

// Makes every waiting window on the default visual: called before input is
// read, so a window whose format is never set still appears.
void x11RealizePendingWindows();

// Recreates the X window of a record with another visual (a pixel format may
// need one that differs from the window's), keeping its handle, name, state and
// mapping. Returns false when the new window cannot be made.
bool x11RecreateWindowWithVisual(WindowRecord* record, XVisualInfo* visualInfo);

// The invisible-cursor state applied to a freshly created X window.
void x11ApplyCursorState(Window xWindow);

// Begins trapping X errors of the requests from here on, without a round trip:
// installs a handler that records the first of them (an earlier request's error
// goes to the handler that was there before). Traps do not nest; an inner begin
// is ignored.
void x11BeginErrorTrap(Display* display);

// Ends the trap: syncs, restores the previous handler and returns the first
// error code seen since begin (Success when none).
int x11EndErrorTrap(Display* display);

// A trap for requests that all wait for a reply, which needs no round trip of
// its own: an error comes back in place of its request's reply, so it has
// arrived by the time the call returns. Costs nothing per frame.
void x11BeginReplyTrap(Display* display);
int x11EndReplyTrap(Display* display);
