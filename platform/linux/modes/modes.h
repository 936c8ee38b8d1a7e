#pragma once

// The display-mode safety net, as the rest of the Linux layer uses it (the
// Win32 mode calls themselves are declared in win32_api.h).
// Declares: restoreDesktopMode, modesPoll, modesUntouched.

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
