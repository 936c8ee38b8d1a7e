#pragma once

// Shared between the Linux platform files only (never included by shell/ or
// scene/): the one X connection and the hooks between the window, message and
// display-mode files.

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

// Loads the bitmap font that stands in for the system font (the first of a few
// legible fixed fonts near its 16-pixel cell that the server has, else "fixed");
// null when none loads. Free it with XFreeFont.
XFontStruct* x11LoadSystemFont(Display* display);

// Installs SIGINT, SIGTERM and SIGHUP handlers that only set a flag; a signal
// inherited as ignored stays ignored.
void installCloseSignals();

// True once after one of those signals arrived; PeekMessageA turns it into a
// WM_CLOSE for the application window.
bool takeCloseRequest();

// Puts the desktop's display mode back if this process changed it. Safe to call
// more than once; does nothing when the mode was never changed.
void restoreDesktopMode();

// Asks after the display-mode watcher without waiting (one poll): one that has
// ended while our mode is in effect is started again, or the desktop's mode is
// put back. The message pump calls it, so an ended watcher is noticed within
// a frame.
void x11CheckModeWatcher();

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null. Runs at static initialisation and before the X connection opens.
void x11OpenStandardDescriptors();
