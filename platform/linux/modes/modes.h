#pragma once

// The display-mode safety net, as the rest of the Linux layer uses it (the
// Win32 mode calls themselves are declared in win32_api.h).
// Declares: restoreDesktopMode, modesPoll, modesUntouched.
//
// The route of a mode change, file by file. The shell calls Win32 only:
// EnumDisplaySettingsA and ChangeDisplaySettingsA to list, test and set a
// mode, and ChangeDisplaySettingsA(nullptr, 0) in its tear-down to put the
// desktop's back. On Linux these four files hold all of it:
//
//   1. display_modes.cpp: the Win32 calls. A listing (index 0) fetches the
//      screen's resources once and numbers the primary monitor's modes. A test
//      or a change checks the mode against the server and has the desktop
//      saved (modesSaveDesktop); unless the mode is the one shown, it has a
//      watcher running (modesGuard), and a change also has it armed
//      (modesGuard), marks the phase changed (modesMarkChanged) and only then
//      applies the new CRTC. A null mode, and a change the server refused,
//      call restoreDesktopMode.
//   2. mode_lifecycle.cpp: the one record modeSafetyNet (mode_lifecycle.h):
//      the desktop snapshot, the phase (untouched, saved, changed) and the
//      watcher (pid, socket, armed). It starts the watcher with the desktop on
//      its command line, waits for its ready byte, arms and disarms it, puts
//      the desktop back (tear-down, the atexit hook, a watcher that cannot be
//      replaced), and per frame replaces a watcher that ended (modesPoll,
//      called by PeekMessageA's one poll in x11_layer_poll.cpp).
//   3. crtc_config.cpp: reads, applies and restores CRTCs and writes them as
//      command-line text; linked by the layer and by the watcher.
//   4. watcher_main.cpp: the display-mode-watcher program. It holds the
//      desktop from its command line, follows the arm and disarm bytes, and
//      puts the desktop back (crtc_config.cpp) when the program has gone
//      while it was armed.
//
// Between 2 and 4 only the bytes and arguments of watcher_protocol.h pass.
// Lookups whose headers say all the route needs: which monitor is the
// primary one (x11_monitors.h, queryPrimaryMonitorIn), which monitor shows our
// full-screen window before a listing or a change (x11_fullscreen.h,
// x11FollowFullScreenWindow), where the watcher is taken from
// (watcher_lookup.h, findOwnModeWatcher), the error trap (x11_error_trap.h)
// and the connection (x11_display.h, x11_connection_state.h). MoveWindow, which the shell calls before the
// change, only moves the window over the primary monitor (x11_window.cpp;
// under a window manager it asks for full screen there): it changes no mode
// and leaves nothing to put back.

// Puts the desktop's display mode back if this process changed it. Safe to call
// more than once; does nothing when the mode was never changed.
void restoreDesktopMode();

// Looks after the display-mode watcher without waiting: one that ended while
// our mode is in effect is started again (a few times at most), or the
// desktop's mode is put back with one warning. PeekMessageA calls it.
void modesPoll();

// True while this process has neither saved nor changed the desktop's mode, so
// the monitor whose mode is to change may still be chosen anew. Never waits.
bool modesUntouched();
