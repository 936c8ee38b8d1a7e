// The process's one X connection, shared by every Linux platform file.
// Implements: x11Display, x11CloseDisplay, x11DisplayGeneration.
// Leaves out: multiple displays or screens; everything uses the default screen.
//
// The connection is tried once: a failure writes one line naming the display
// and the cause, and later calls return null without asking again (until
// x11CloseDisplay). A lost connection ends the process with one line on standard error and exit
// status 1 (Xlib's own handler prints several); the exit runs the atexit hooks,
// and the display-mode watcher puts the desktop's mode back.

#include <cstdio>
#include <cstdlib>

#include "platform/linux/x11_display_failure.h"
#include "platform/linux/x11_internal.h"

namespace {

struct X11Connection {
    Display* display;
    bool tried;                // an open failed; not tried again until a close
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
// Why only once: every try of a refused connection repeats the server's
// complaint on standard error, and the answer would not change.
Display* x11Display() {
    if (!x11Connection.display && !x11Connection.tried) {
        x11OpenStandardDescriptors();
        x11Connection.display = XOpenDisplay(nullptr);
        if (x11Connection.display) {
            ++x11Connection.generation;
            XSetIOErrorHandler(onLostConnection);
        } else {
            x11Connection.tried = true;
            x11ReportOpenFailure(std::getenv("DISPLAY"));
        }
    }
    return x11Connection.display;
}

// Frees what the platform files made on the connection, newest first, then
// closes it and clears the handle; the next x11Display tries again.
void x11CloseDisplay() {
    x11Connection.tried = false;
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
