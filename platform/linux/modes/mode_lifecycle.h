#pragma once

// Private to platform/linux/modes/: the one record of the display-mode safety
// net and what display_modes.cpp asks of it.
// Declares: ModePhase, WatcherState, ModeWatcher, ModeSafetyNet and its one
// instance modeSafetyNet; modesSaveDesktop, modesGuard, modesMarkChanged.
// restoreDesktopMode and modesPoll, used from outside, are in modes.h.

#include <sys/types.h>

#include <ctime>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/modes/crtc_config.h"

// How far the process has gone with the display mode.
enum class ModePhase {
    untouched,  // nothing saved, nothing changed
    saved,      // the desktop is saved; no change of ours is in effect
    changed,    // a change of ours may be in effect
};

// The watcher program as the process sees it.
enum class WatcherState {
    none,         // not started, or ended and reaped
    starting,     // spawned, its ready byte not yet read (a restart from modesPoll)
    running,      // said it is ready; socket is our end
    unavailable,  // could not start; no change is made for the rest of the process
};

struct ModeWatcher {
    WatcherState state;
    pid_t pid;
    int socket;
    bool armed;            // it would restore if we vanished now
    timespec startedAt;    // when it was spawned (monotonic clock)
    int quickEnds;         // watchers in a row that ended within a second of their start
    bool reasonGiven;      // the one line about the watcher has been written
    pid_t unreaped;        // an ended watcher not yet waited for
};

// The desktop snapshot, the phase and the watcher: everything the safety net knows.
struct ModeSafetyNet {
    ModePhase phase;
    DesktopConfig desktop;  // crtcs[0] is the primary's CRTC; valid from phase saved on
    bool exitHookInstalled;
    ModeWatcher watcher;
};

extern ModeSafetyNet modeSafetyNet;

// Saves the desktop's configuration as the caller read it (the primary's CRTC
// first, then every other lit one) once, before anything of ours can change
// it. False when the primary's CRTC is no longer the saved one.
bool modesSaveDesktop(const DesktopConfig& now);

// Makes sure a watcher runs, armed when a change is to follow; may wait for a
// watcher's start (at most five seconds, once per process), so it is called
// from ChangeDisplaySettingsA, never per frame. The first failure writes one
// line, and later calls fail at once.
bool modesGuard(Display* display, bool arm);

// Records that a change of ours is about to go out, after both safety nets
// (the atexit hook and an armed watcher) are up.
void modesMarkChanged();
