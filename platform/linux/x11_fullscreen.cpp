// The full-screen renewal machine: one record per window, fed by the events
// the window manager's actions send and by the layer's poll.
// Implements: x11TrackFullScreen, x11TakeManagersMonitor,
//   x11FollowWindowManager, x11TendFullScreenRenewals, x11FollowFullScreenWindow.
// Leaves out: windows that are not full screen (they are followed only for
//   their frame, which a later full-screen request needs), and any wait: every
//   step is taken when its event or its moment has come.

#include "platform/linux/x11_fullscreen.h"

#include <ctime>

#include "platform/linux/modes/modes.h"
#include "platform/linux/posix_time.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_window_manager.h"
#include "platform/linux/x11_window_records.h"

namespace {

// Where a renewal of the full-screen state stands (x11FollowWindowManager).
enum class FullScreenRenewal {
    none,
    dropping,   // the state was asked away; waiting for the manager to show it gone
    restoring,  // gone; it is asked back a moment later (x11TendFullScreenRenewals)
};

// What the machine keeps of one window.
struct FullScreenWindow {
    WindowRecord* window;       // the window followed; null for a free entry
    Window frame;               // the manager's frame around it, None when not reparented
    int renewals;               // times it was asked again (x11FollowWindowManager)
    bool renewing;              // asked again; not yet back over its monitor
    FullScreenRenewal renewal;  // the renewal in progress
    timespec renewalSince;      // when it entered that step (monotonic clock)
    XID elsewhereOutput;        // the other monitor the manager shows it over, None when none
    timespec elsewhereSince;    // since when (monotonic clock)
};

struct FullScreenState {
    FullScreenWindow windows[x11MaxWindows];
};

FullScreenState fullScreenState = {};

// True for an entry whose window still exists.
bool isFollowed(const FullScreenWindow& entry) {
    return entry.window && entry.window->inUse;
}

// The entry of the window that owns an X window or whose frame it is, or null.
FullScreenWindow* entryForX(Window xWindow) {
    if (xWindow == None) {
        return nullptr;
    }
    for (FullScreenWindow& entry : fullScreenState.windows) {
        if (isFollowed(entry) && entry.window->xWindow == xWindow) {
            return &entry;
        }
    }
    for (FullScreenWindow& entry : fullScreenState.windows) {
        if (isFollowed(entry) && entry.frame == xWindow) {
            return &entry;
        }
    }
    return nullptr;
}

// True while the window is mapped and shown (an unmapped one is on no monitor).
bool isViewable(Display* display, Window xWindow) {
    XWindowAttributes attributes;
    x11BeginReplyTrap(display);
    bool read = XGetWindowAttributes(display, xWindow, &attributes) != 0;
    return x11EndReplyTrap(display) == Success && read && attributes.map_state == IsViewable;
}

}  // namespace

// Gives the window an entry of its own, cleared.
void x11TrackFullScreen(WindowRecord* window) {
    for (FullScreenWindow& entry : fullScreenState.windows) {
        if (entry.window == window || !isFollowed(entry)) {
            entry = FullScreenWindow{};
            entry.window = window;
            return;
        }
    }
}

// The manager's monitor becomes the primary (see the header).
void x11TakeManagersMonitor(const X11Monitor& asked, const X11Monitor& placed) {
    if (placed.output != None && placed.output != asked.output && modesUntouched()) {
        x11TakeMonitor(placed.output);
    }
}

// Before the display mode is listed or changed (display_modes.cpp, never per
// frame): a full-screen window that the manager shows over another lit
// monitor than the primary makes that monitor the primary, while no mode has
// been changed, so the mode changed is the one of the monitor that shows the
// window. One round trip per full-screen window, more only when it is elsewhere.
bool x11FollowFullScreenWindow() {
    Display* display = x11Display();
    X11Monitor primary = {};
    if (!display || !modesUntouched() || !x11PrimaryMonitor(true, &primary)) {
        return false;
    }
    bool took = false;
    for (FullScreenWindow& entry : fullScreenState.windows) {
        int x = 0, y = 0, width = 0, height = 0;
        X11Monitor over = {};
        if (isFollowed(entry) && entry.window->fullScreen && entry.window->xWindow != None &&
            isViewable(display, entry.window->xWindow) &&
            x11ReadRootRectangle(display, entry.window->xWindow, &x, &y, &width, &height) &&
            !x11CoversMonitor(primary, x, y, width, height) && x11MonitorAt(x, y, width, height, &over) &&
            over.output != primary.output) {
            x11TakeManagersMonitor(primary, over);
            took = true;
        }
    }
    return took;
}

// Where the events about a window arrive (the message pump): a window the
// manager shows full screen but has moved off the primary monitor is asked to
// be full screen again, a few times at most, so a manager that means to place
// it elsewhere is not fought. Nothing waits: after a renewal the next request
// comes only once the manager has put the window back over its monitor. Why
// the frame too: a reparenting manager moves its frame, and the window inside
// gets no event of its own.
void x11FollowWindowManager(const XEvent& event) {
    constexpr int maxRenewals = 3;
    Display* display = x11Display();
    FullScreenWindow* entry = entryForX(event.xany.window);
    if (!display || !entry || entry->window->xWindow == None) {
        return;
    }
    WindowRecord* record = entry->window;
    if (event.type == ReparentNotify && event.xreparent.window == record->xWindow) {
        Window parent = event.xreparent.parent;
        entry->frame = parent == DefaultRootWindow(display) ? None : parent;
        if (entry->frame != None) {
            x11BeginErrorTrap(display);
            XSelectInput(display, entry->frame, StructureNotifyMask);
            x11EndErrorTrap(display);
        }
        return;
    }
    bool stateChange = event.type == PropertyNotify &&
                       event.xproperty.atom == XInternAtom(display, "_NET_WM_STATE", False);
    if (stateChange && entry->renewal == FullScreenRenewal::dropping) {
        x11BeginReplyTrap(display);
        bool still = x11ShowsFullScreen(display, record->xWindow);
        if (x11EndReplyTrap(display) != Success || !still) {
            entry->renewal = FullScreenRenewal::restoring;
            entry->renewalSince = posixNow();
        }
        return;
    }
    if ((event.type != ConfigureNotify && !stateChange) || !record->fullScreen ||
        entry->renewals >= maxRenewals || entry->renewal != FullScreenRenewal::none) {
        return;
    }
    int x = 0, y = 0, width = 0, height = 0;
    X11Monitor primary = {};
    if (!x11ReadRootRectangle(display, record->xWindow, &x, &y, &width, &height) ||
        !x11PrimaryMonitor(false, &primary)) {
        return;
    }
    // The cached monitor may predate a mode change of another size: ask afresh.
    bool covers = x11CoversMonitor(primary, x, y, width, height) ||
                  (x11PrimaryMonitor(true, &primary) && x11CoversMonitor(primary, x, y, width, height));
    X11Monitor other = {};
    bool elsewhere = !covers && modesUntouched() && x11ShowsFullScreen(display, record->xWindow) &&
                     x11MonitorAt(x, y, width, height, &other) && other.output != primary.output;
    if (!elsewhere) {
        entry->elsewhereOutput = None;
    } else if (other.output != entry->elsewhereOutput) {
        // Taken once it has stayed there (x11TendFullScreenRenewals).
        entry->elsewhereOutput = other.output;
        entry->elsewhereSince = posixNow();
    }
    if (covers || elsewhere || entry->renewing) {
        entry->renewing = !covers && !elsewhere;
        return;
    }
    ++entry->renewals;
    entry->renewing = true;
    entry->renewal = FullScreenRenewal::dropping;
    entry->renewalSince = posixNow();
    x11DropFullScreen(display, record->xWindow);
}

// Gives the full-screen state back to windows whose renewal is due, without
// waiting. Why the delays: a manager that gets both requests at once may
// answer only the last, which changes nothing; and weston's passes the removal
// on to its shell, which takes it up a little later: an add sooner than about
// a tenth of a second after the property changed was seen lost there. A
// removal the manager never shows is given half a second.
void x11TendFullScreenRenewals() {
    Display* display = nullptr;
    for (FullScreenWindow& entry : fullScreenState.windows) {
        if (isFollowed(entry) && entry.elsewhereOutput != None && posixSecondsSince(entry.elsewhereSince) >= 0.3) {
            X11Monitor primary = {};
            if (x11PrimaryMonitor(false, &primary) && modesUntouched()) {
                X11Monitor placed = primary;
                placed.output = entry.elsewhereOutput;
                x11TakeManagersMonitor(primary, placed);
            }
            entry.elsewhereOutput = None;
        }
        if (!isFollowed(entry) || entry.renewal == FullScreenRenewal::none) {
            continue;
        }
        double wait = entry.renewal == FullScreenRenewal::dropping ? 0.5 : 0.1;
        if (posixSecondsSince(entry.renewalSince) < wait || !(display = x11Display())) {
            continue;
        }
        entry.renewal = FullScreenRenewal::none;
        X11Monitor primary = {};
        if (x11PrimaryMonitor(false, &primary)) {
            x11RequestFullScreen(display, entry.window->xWindow, primary);
            XFlush(display);
        }
    }
}
