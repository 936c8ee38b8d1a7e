// The primary monitor over XRandR.
// Implements: x11HasRandr13, queryPrimaryMonitor, queryPrimaryMonitorIn, queryPrimaryMonitorKeeping,
//   x11PrimaryMonitor,
//   x11NoteMonitorEvent, x11MonitorAt, x11TakeMonitor.
// Leaves out: monitors that are not outputs (RandR 1.5 monitors set up by hand
// with xrandr --setmonitor count only for the index).
//
// The cached copy is dropped when RandR reports a change of the screen, a CRTC
// or an output (another client switching a monitor on or moving it, or our own
// mode change); the message pump hands those events here, and a fresh read
// first takes in, with one round trip, those the server sent before it, so it
// asks the server for the monitor again only after a change.

#include "platform/linux/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_connection_state.h"
#include "platform/linux/x11_internal.h"

namespace {

struct PrimaryCache {
    bool valid;
    bool watching;   // RandR's change events are selected on the root
    int eventBase;   // RandR's first event number, once watching
    X11Monitor monitor;
    XID taken;       // the output x11TakeMonitor made primary, else None
    Display* randrAskedOn;  // the connection hasRandr13 answers for, null before the first ask
    bool hasRandr13;
    bool hasRandr15;        // RandR's monitors (XRRGetMonitors) too
};

PrimaryCache primaryCache = {};

// Fills the place of an output that is lit by a CRTC and connected (with
// connectedOnly, else in any connection state); false otherwise. With reads, a lit output's information and its CRTC's go there
// for the caller to free instead of being freed here.
bool litOutput(Display* display, XRRScreenResources* resources, RROutput id, X11Monitor* out,
               X11PrimaryReads* reads, bool connectedOnly = true) {
    XRROutputInfo* output = id ? XRRGetOutputInfo(display, resources, id) : nullptr;
    bool lit = false;
    if (output && (output->connection == RR_Connected || !connectedOnly) && output->crtc != None) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
        if (crtc && crtc->mode != None && crtc->width > 0 && crtc->height > 0) {
            out->x = crtc->x;
            out->y = crtc->y;
            out->width = static_cast<int>(crtc->width);
            out->height = static_cast<int>(crtc->height);
            out->output = id;
            out->crtc = output->crtc;
            lit = true;
        }
        if (lit && reads) {
            reads->crtc = crtc;
            crtc = nullptr;
        }
        if (crtc) {
            XRRFreeCrtcInfo(crtc);
        }
    }
    if (lit && reads) {
        reads->output = output;
        output = nullptr;
    }
    if (output) {
        XRRFreeOutputInfo(output);
    }
    return lit;
}

// Counts the active monitors and finds the one showing the primary output (by
// output, else by rectangle). Why RandR monitors: the server's Xinerama lists
// exactly these, in this order, and window managers number monitors by it.
void countMonitors(Display* display, X11Monitor* monitor) {
    // Why asked: a server below RandR 1.5 answers the request with an error.
    if (!x11HasRandr13(display) || !primaryCache.hasRandr15) {
        return;
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    if (!monitors) {
        return;
    }
    for (int i = 0; i < count && monitor->xineramaIndex < 0; ++i) {
        for (int j = 0; j < monitors[i].noutput; ++j) {
            if (monitors[i].outputs[j] == monitor->output) {
                monitor->xineramaIndex = i;
            }
        }
    }
    for (int i = 0; i < count && monitor->xineramaIndex < 0; ++i) {
        if (monitors[i].x == monitor->x && monitors[i].y == monitor->y && monitors[i].width == monitor->width &&
            monitors[i].height == monitor->height) {
            monitor->xineramaIndex = i;
        }
    }
    if (count > 0) {
        monitor->monitorCount = count;
    }
    XRRFreeMonitors(monitors);
}

}  // namespace

// Asks once per connection; the answer cannot change while it lasts.
bool x11HasRandr13(Display* display) {
    if (display != primaryCache.randrAskedOn) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Why the query first: only it is silent on a server without RandR.
        bool answered = XRRQueryExtension(display, &eventBase, &errorBase) &&
                        XRRQueryVersion(display, &major, &minor);
        primaryCache.hasRandr13 = answered && (major > 1 || (major == 1 && minor >= 3));
        primaryCache.hasRandr15 = answered && (major > 1 || (major == 1 && minor >= 5));
        primaryCache.randrAskedOn = display;
    }
    return primaryCache.hasRandr13;
}

// Asks the server for the primary monitor (see the header for the choice).
bool queryPrimaryMonitor(Display* display, X11Monitor* out) {
    if (!display || !out || x11ConnectionBroken(display)) {
        return false;
    }
    XRRScreenResources* resources =
        x11HasRandr13(display) ? XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)) : nullptr;
    bool found = queryPrimaryMonitorIn(display, resources, out);
    if (resources) {
        XRRFreeScreenResources(resources);
    }
    return found;
}

// Finds the primary monitor among the outputs of resources the caller fetched.
bool queryPrimaryMonitorIn(Display* display, XRRScreenResources* resources, X11Monitor* out) {
    return queryPrimaryMonitorKeeping(display, resources, out, nullptr);
}

// The same, handing what it read on the way to reads (when not null).
bool queryPrimaryMonitorKeeping(Display* display, XRRScreenResources* resources, X11Monitor* out,
                                X11PrimaryReads* reads) {
    if (reads) {
        *reads = X11PrimaryReads{nullptr, nullptr, None, false};
    }
    if (!display || !out || x11ConnectionBroken(display)) {
        return false;
    }
    int screen = DefaultScreen(display);
    X11Monitor whole = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen), -1, 1, None, None};
    *out = whole;
    if (!resources) {
        return true;
    }
    X11Monitor found = whole;
    // Why any connection state: a window shows on a lit CRTC whatever the
    // output's last probe said (Xorg's dummy driver reports an output it
    // switched on since as disconnected until the next probe).
    bool lit = primaryCache.taken != None &&
               litOutput(display, resources, primaryCache.taken, &found, reads, false);
    if (!lit) {
        RROutput primarySet = XRRGetOutputPrimary(display, DefaultRootWindow(display));
        if (reads) {
            reads->primarySet = primarySet;
            reads->primaryRead = true;
        }
        lit = litOutput(display, resources, primarySet, &found, reads);
    }
    for (int i = 0; !lit && i < resources->noutput; ++i) {
        lit = litOutput(display, resources, resources->outputs[i], &found, reads);
    }
    if (lit) {
        countMonitors(display, &found);
        *out = found;
    }
    return true;
}

namespace {

// True for the RandR change events the cache follows.
Bool isMonitorEvent(Display*, XEvent* event, XPointer) {
    return event->type == primaryCache.eventBase + RRScreenChangeNotify ||
           event->type == primaryCache.eventBase + RRNotify;
}

// Makes sure the cached copy reflects every change the server made before
// now: one round trip brings in the RandR events sent before it, and each
// drops the copy here as it would in the message pump (which sees no other
// use of them).
void dropCacheIfChanged(Display* display) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    XEvent event;
    while (XCheckIfEvent(display, &event, isMonitorEvent, nullptr)) {
        x11NoteMonitorEvent(&event);
    }
}

}  // namespace

// The cached or freshly read primary monitor of the process's connection. A
// fresh read costs one round trip while the cache follows RandR's events.
bool x11PrimaryMonitor(bool fresh, X11Monitor* out) {
    Display* display = x11Display();
    if (!display) {
        return false;
    }
    if (fresh && x11ConnectionBroken(display)) {
        return false;
    }
    if (fresh && primaryCache.valid && primaryCache.watching) {
        dropCacheIfChanged(display);
    } else if (fresh) {
        primaryCache.valid = false;
    }
    if (!primaryCache.valid) {
        if (!primaryCache.watching && !x11ConnectionBroken(display)) {
            // Why before the query: a change between the query and the
            // selection would otherwise never drop the copy.
            int errorBase = 0;
            primaryCache.watching = x11HasRandr13(display) &&
                                    XRRQueryExtension(display, &primaryCache.eventBase, &errorBase);
            if (primaryCache.watching) {
                XRRSelectInput(display, DefaultRootWindow(display),
                               RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
            }
        }
        X11Monitor monitor;
        if (!queryPrimaryMonitor(display, &monitor)) {
            return false;
        }
        primaryCache.monitor = monitor;
        primaryCache.valid = true;
    }
    *out = primaryCache.monitor;
    return true;
}

// Drops the cached copy on RandR's change events; true for those.
bool x11NoteMonitorEvent(XEvent* event) {
    if (!primaryCache.watching || (event->type != primaryCache.eventBase + RRScreenChangeNotify &&
                                   event->type != primaryCache.eventBase + RRNotify)) {
        return false;
    }
    XRRUpdateConfiguration(event);
    primaryCache.valid = false;
    return true;
}

// Looks through the lit outputs for one at exactly that rectangle.
bool x11MonitorAt(int x, int y, int width, int height, X11Monitor* out) {
    Display* display = x11Display();
    if (!display || !out || x11ConnectionBroken(display) || !x11HasRandr13(display)) {
        return false;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    bool found = false;
    for (int i = 0; resources && !found && i < resources->noutput; ++i) {
        X11Monitor monitor = {0, 0, 0, 0, -1, 1, None, None};
        found = litOutput(display, resources, resources->outputs[i], &monitor, nullptr, false) && monitor.x == x &&
                monitor.y == y && monitor.width == width && monitor.height == height;
        if (found) {
            countMonitors(display, &monitor);
            *out = monitor;
        }
    }
    if (resources) {
        XRRFreeScreenResources(resources);
    }
    return found;
}

// Remembers the output and drops the cached copy.
void x11TakeMonitor(XID output) {
    primaryCache.taken = output;
    primaryCache.valid = false;
}
