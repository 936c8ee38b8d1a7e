// Whether an X connection has broken.
// Implements: x11ConnectionBroken.
// Leaves out: detecting a break before Xlib itself has noticed it.

#include "platform/linux/x11_connection_state.h"

#include <X11/Xlibint.h>

// Xlib sets the flag before it calls the I/O error handler.
bool x11ConnectionBroken(Display* display) {
    return display && (display->flags & XlibDisplayIOError) != 0;
}
