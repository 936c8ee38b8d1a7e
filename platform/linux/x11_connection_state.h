#pragma once

// Whether an X connection can still carry requests (x11_connection_state.cpp),
// for the monitor file and the display-mode module. Kept apart because the
// answer needs Xlib's internal header, whose BOOL clashes with ours.
// Declares: x11ConnectionBroken.

#include <X11/Xlib.h>

// True once Xlib has seen the connection break: any further request would only
// enter Xlib's fatal I/O error path again (from an atexit hook, a second exit).
bool x11ConnectionBroken(Display* display);
