#pragma once

// The cursor file's hooks for the window file (x11_cursor.cpp): the cursor
// keeps its own list of our X windows, so it needs nothing of the window file.
// Declares: x11ApplyCursorState, x11ForgetCursorWindow.

#include <X11/Xlib.h>

// The invisible-cursor state applied to a freshly created X window, which is
// remembered for later changes of the counter.
void x11ApplyCursorState(Window xWindow);

// Forgets an X window that is about to be destroyed.
void x11ForgetCursorWindow(Window xWindow);
