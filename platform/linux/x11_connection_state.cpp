// Whether an X connection has broken.
// Implements: x11ConnectionBroken.
// Leaves out: detecting a break before the connection itself has met it (a
// read or write that failed).

#include "platform/linux/x11_connection_state.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

// Xlib carries its requests over XCB, whose connection keeps the error for
// good once a read or write has failed; Xlib's own I/O error path starts from
// that same error.
bool x11ConnectionBroken(Display* display) {
    return display && xcb_connection_has_error(XGetXCBConnection(display)) != 0;
}
