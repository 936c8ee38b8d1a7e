// The process's one X connection, shared by every Linux platform file.
// Implements: x11Display, x11OpenedDisplay.
// Leaves out: multiple displays or screens (everything uses the default
// screen), and closing the connection: it lasts until the process ends, and
// the server frees the windows, contexts and cursor made on it then.
//
// The connection is tried once: a failure writes one line naming the display
// and the cause, and later calls return null without asking again. A lost
// connection ends the process with one line on standard error and exit status
// 1 (Xlib's own handler prints several); the exit runs the atexit hooks, and
// the display-mode watcher puts the desktop's mode back.

#include <cstdio>
#include <cstdlib>

#include "platform/linux/x11_display_failure.h"
#include "platform/linux/x11_internal.h"

namespace {

struct X11Connection {
    Display* display;  // open for the rest of the process once opened
    bool tried;        // an open failed; never tried again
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
            XSetIOErrorHandler(onLostConnection);
        } else {
            x11Connection.tried = true;
            x11ReportOpenFailure(std::getenv("DISPLAY"));
        }
    }
    return x11Connection.display;
}

// The connection as it stands: open, or null.
Display* x11OpenedDisplay() {
    return x11Connection.display;
}
