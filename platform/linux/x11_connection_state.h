#pragma once

// Whether an X connection can still carry requests (x11_connection_state.cpp),
// for the monitor file and the display-mode module. Asked of the connection's
// XCB side (XGetXCBConnection), through public API only.
// Declares: x11ConnectionBroken.

#include <X11/Xlib.h>

// True once the connection has broken: any further request would only enter
// Xlib's fatal I/O error path again (from an atexit hook, a second exit).
bool x11ConnectionBroken(Display* display);
