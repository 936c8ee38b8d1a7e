// The process's one X connection, shared by every Linux platform file.
// Implements: x11Display, x11CloseDisplay.
// Leaves out: multiple displays or screens; everything uses the default screen.

#include "platform/linux/x11_internal.h"

namespace {

struct X11Connection {
    Display* display;
};

X11Connection x11Connection = {};

}  // namespace

// Opens the connection named by DISPLAY on first use; null when there is none.
Display* x11Display() {
    if (!x11Connection.display) {
        x11Connection.display = XOpenDisplay(nullptr);
    }
    return x11Connection.display;
}

// Closes the connection and clears the handle.
void x11CloseDisplay() {
    if (x11Connection.display) {
        XCloseDisplay(x11Connection.display);
        x11Connection.display = nullptr;
    }
}
