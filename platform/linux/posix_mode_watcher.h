#pragma once

// The display-mode watcher's lifecycle, seen from the program: start it with
// the desktop's configuration, arm and disarm it, notice that it has gone and
// reap it. The display-mode file decides when; this file only does it.

#include <cstddef>

#include <X11/Xlib.h>

#include "platform/linux/x11_crtc_config.h"

// Starts a watcher that restores desktop once this process has gone, armed or
// not, and waits until it has its own X connection. False with the reason in
// why (one short phrase) when it cannot start or does not get that far.
bool modeWatcherStart(Display* display, const DesktopConfig& desktop, bool armed, char* why, size_t size);

// True while a started watcher has not been seen to go.
bool modeWatcherRunning();

// True while the running watcher would restore if we vanished now.
bool modeWatcherArmed();

// Arms ('C': a change of ours is in effect) or disarms ('R': the desktop is
// back). False when the watcher has gone; it is then reaped and forgotten.
bool modeWatcherTell(char state);

// True when the running watcher has hung up its socket since the last look
// (one poll without waiting); it is then reaped and forgotten.
bool modeWatcherLost();
