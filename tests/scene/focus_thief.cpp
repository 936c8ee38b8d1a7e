// A small managed window that takes the keyboard focus from the demo, as a
// user's click on another program would, and keeps it until it is ended (or
// ten seconds pass). The window-manager test starts and ends it.

#include <unistd.h>

#include <cstdio>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Opens the window, asks the manager to activate it, waits, and exits 0; 1
// without a display.
int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "focus_thief: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, 100, 100, 200, 150, 0, 0, 0);
    XStoreName(display, window, "focus thief");
    XWMHints hints = {};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask);
    XMapRaised(display, window);
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);

    XEvent activate = {};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = window;
    activate.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2;  // a request on the user's behalf
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    std::printf("focused\n");
    std::fflush(stdout);

    sleep(10);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
