// The mouse cursor: visibility counter and position.
// Implements: ShowCursor, GetCursorPos, SetCursorPos, x11ApplyCursorState,
//   x11ForgetCursorWindow.
// Leaves out: cursor shapes (LoadCursor, SetCursor), clipping, and screens
//   other than the default one.
// Positions are Windows' screen coordinates: (0, 0) is the primary monitor's
// top-left corner, read from the cached copy (these run every frame).

#include <X11/Xlib.h>

#include "platform/linux/x11_bitmap.h"
#include "platform/linux/x11_cursor.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/win32_api.h"

namespace {

constexpr int maxWindows = 16;

struct CursorState {
    int displayCount;     // Win32's counter: the cursor shows while it is >= 0
    Display* display;          // the connection the invisible cursor was made on
    Cursor invisible;     // 1x1 empty cursor, None until first needed
    Window windows[maxWindows];  // our X windows, to apply the state to
};

CursorState cursorState = {};

// The empty cursor of the current connection, made on first use.
Cursor invisibleCursor(Display* display) {
    if (cursorState.display != display) {
        // The first connection that works: the cursor is made on it.
        cursorState.display = display;
        cursorState.invisible = None;
    }
    if (cursorState.invisible == None) {
        cursorState.invisible = x11CreateBlankCursor(display);
    }
    return cursorState.invisible;
}

// Shows or hides the cursor on one window according to the counter.
void applyTo(Display* display, Window xWindow) {
    if (cursorState.displayCount < 0) {
        XDefineCursor(display, xWindow, invisibleCursor(display));
    } else {
        XUndefineCursor(display, xWindow);
    }
}

}  // namespace

// Gives a new window the current cursor state and remembers it for later changes.
void x11ApplyCursorState(Window xWindow) {
    Display* display = x11Display();
    if (!display || xWindow == None) {
        return;
    }
    for (Window& slot : cursorState.windows) {
        if (slot == None) {
            slot = xWindow;
            break;
        }
    }
    applyTo(display, xWindow);
}

// Frees the window's slot (the window file destroys it next).
void x11ForgetCursorWindow(Window xWindow) {
    for (Window& slot : cursorState.windows) {
        if (slot == xWindow) {
            slot = None;
        }
    }
}

// Counts up or down; the cursor is invisible over our windows while below 0.
int ShowCursor(BOOL show) {
    cursorState.displayCount += show ? 1 : -1;
    Display* display = x11Display();
    bool anyWindow = false;
    for (Window slot : cursorState.windows) {
        anyWindow = anyWindow || slot != None;
    }
    // Without a window there is nothing to send, and no round trip is needed.
    if (display && anyWindow) {
        // A window that another client destroyed would be an error; it is
        // trapped and ignored.
        x11BeginErrorTrap(display);
        for (Window slot : cursorState.windows) {
            if (slot != None) {
                applyTo(display, slot);
            }
        }
        x11EndErrorTrap(display);
    }
    return cursorState.displayCount;
}

// The pointer position in screen coordinates.
BOOL GetCursorPos(POINT* point) {
    Display* display = x11Display();
    if (!display || !point) {
        return FALSE;
    }
    Window root = None, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask)) {
        return FALSE;  // the pointer is on another screen
    }
    X11Monitor primary = {};
    x11PrimaryMonitor(false, &primary);
    point->x = rootX - primary.x;
    point->y = rootY - primary.y;
    return TRUE;
}

// Moves the pointer to a point in screen coordinates. A warp onto the
// root window cannot fail, and the camera calls this every frame, so it is
// flushed rather than synced; a later GetCursorPos still sees the new place,
// because the server answers requests in order.
BOOL SetCursorPos(int x, int y) {
    Display* display = x11Display();
    if (!display) {
        return FALSE;
    }
    X11Monitor primary = {};
    x11PrimaryMonitor(false, &primary);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x + primary.x, y + primary.y);
    XFlush(display);
    return TRUE;
}

// Frees the invisible cursor of the closing connection and forgets its windows;
