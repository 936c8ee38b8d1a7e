#pragma once

// The process's one X connection (x11_display.cpp), for every Linux platform
// file and the display-mode module.
// Declares: x11Display, x11CloseDisplay, x11DisplayGeneration, and the
//   tear-down hooks x11ReleaseContexts (glx_context.cpp), x11ReleaseWindows
//   (x11_window.cpp) and x11ReleaseCursor (x11_cursor.cpp).

#include <X11/Xlib.h>

// The process's X connection, opened on first use; null when no display can be
// opened. All platform files share it.
Display* x11Display();

// Closes the X connection (tear-down; later calls of x11Display reopen it).
void x11CloseDisplay();

// Tear-down hooks that x11CloseDisplay runs, in this order, before it closes
// the connection: rendering contexts, then windows (GLX drawables, X windows,
// colormaps), then the invisible cursor. Each clears its handles.
void x11ReleaseContexts();
void x11ReleaseWindows();
void x11ReleaseCursor();

// Counts the connections opened so far (0 before the first). Per-connection
// caches compare it, because a reopened connection can reuse the old address.
unsigned long x11DisplayGeneration();
