// The process's one X connection, shared by every Linux platform file.
// Implements: x11Display, x11CloseDisplay, x11DisplayGeneration.
// Leaves out: multiple displays or screens; everything uses the default screen.
//
// A lost connection ends the process with one line on standard error and exit
// status 1 (Xlib's own handler prints several); the exit runs the atexit hooks,
// and the display-mode watcher puts the desktop's mode back.

#include <cstdio>
#include <cstdlib>

#include "platform/linux/x11_internal.h"

namespace {

struct X11Connection {
    Display* display;
    unsigned long generation;  // connections opened so far
};

X11Connection x11Connection = {};

// Xlib calls this once the connection has broken; it must not return.
int onLostConnection(Display* display) {
    std::fprintf(stderr, "Error: lost the connection to the X server %s\n", display ? DisplayString(display) : "");
    std::exit(1);
}

}  // namespace

// Opens the connection named by DISPLAY on first use; null when there is none.
Display* x11Display() {
    if (!x11Connection.display) {
        x11OpenStandardDescriptors();
        x11Connection.display = XOpenDisplay(nullptr);
        if (x11Connection.display) {
            ++x11Connection.generation;
            XSetIOErrorHandler(onLostConnection);
        }
    }
    return x11Connection.display;
}

// Frees what the platform files made on the connection, newest first, then
// closes it and clears the handle.
void x11CloseDisplay() {
    if (x11Connection.display) {
        x11ReleaseContexts();
        x11ReleaseWindows();
        x11ReleaseCursor();
        XCloseDisplay(x11Connection.display);
        x11Connection.display = nullptr;
    }
}

// Number of connections opened so far; a cache made under another number is stale.
unsigned long x11DisplayGeneration() {
    return x11Connection.generation;
}
