// Asks a window to close as a window manager's close button does: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, sent to the window.
//   close_request WINDOW_ID     (decimal or 0x hexadecimal, as xdotool prints it)
// Exits 0 once the request is sent, 1 without a display, 2 on a bad id.

#include <cstdio>
#include <cstdlib>

#include <X11/Xlib.h>

// Sends the request and flushes it to the server.
int main(int argc, char** argv) {
    char* end = nullptr;
    unsigned long id = argc == 2 ? std::strtoul(argv[1], &end, 0) : 0;
    if (argc != 2 || id == 0 || *end != '\0') {
        std::fprintf(stderr, "usage: close_request WINDOW_ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close_request: no display\n");
        return 1;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(id);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, static_cast<Window>(id), False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
