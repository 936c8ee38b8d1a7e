#pragma once

// Shared between the Linux platform files only: the records behind HWND and HDC
// handles and their tables (x11_window_records.cpp), the window file's hooks
// for the pixel-format file and the layer's poll, and the OpenGL refusal.
// Declares: x11MaxWindows, DeviceContextRecord, WindowRecord (the full-screen
//   file keeps its own record beside each); x11FindWindowClass,
//   x11FreeWindowRecord, x11NextWindowRecord, x11CopyName (the tables, for the
//   window file); x11WindowRecord,
//   x11WindowRecordForX, x11DeviceContextRecord, x11ApplicationWindow (for the
//   message, GDI, GLX and dialog files and the layer's poll);
//   x11RealizeWindow, x11RealizePendingWindows, x11RecreateWindowWithVisual
//   (x11_window.cpp: window realising, for the pixel-format file and the
//   layer's poll); x11RefuseOpenGl, x11OpenGlRefused (glx_pixel_format.cpp, for
//   the GLX files and the display modes). The window procedure calls
//   SendMessageA, DispatchMessageA and DefWindowProcA (win32_api.h) are
//   x11_window_records.cpp's too. Includes x11_error_trap.h, which every user
//   of these records also needs.

#include <cstddef>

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

// How many windows CreateWindowExA makes at most (the desktop aside).
constexpr int x11MaxWindows = 16;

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
                                  // (followed from then on by x11_fullscreen.h)
};

// The registered class of that name (RegisterClassA), or null.
const WNDCLASSA* x11FindWindowClass(const char* name);

// The first record not in use, for CreateWindowExA to fill (it sets inUse
// once the window exists), or null when all are taken.
WindowRecord* x11FreeWindowRecord();

// The live window record after `after` (null: the first one), in table order;
// null after the last. The desktop is not among them.
WindowRecord* x11NextWindowRecord(WindowRecord* after);

// Copies a C string into a fixed buffer, truncating; a null source gives "".
void x11CopyName(char* target, size_t size, const char* source);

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

// Writes, once per connection, the line saying why OpenGL cannot start on
// the display: a limit of the process when one is reached (posix_limits.h),
// else displayReason, a line with one %s for the display's name.
void x11RefuseOpenGl(Display* display, const char* displayReason);

// True once that line has been written: the display is known unusable, and
// the display mode is left as it is.
bool x11OpenGlRefused();

