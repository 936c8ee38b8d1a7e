#pragma once

// Whether the program was started from the desktop's menu (through a desktop
// entry such as the installed planet.desktop) rather than from a terminal, a
// script or a test: there nobody reads the standard streams, so a failure is
// also shown in a dialog (shell/failure_box.h, MessageBoxA on Linux).
// Declares: startedFromDesktopMenu.
//
// GLib's launcher (gio launch, and the menus of GNOME, Cinnamon, Budgie, Xfce
// and the other desktops built on GLib) sets GIO_LAUNCHED_DESKTOP_FILE_PID to
// the process id of the program it starts from an entry. Only that process
// counts: a terminal started from the menu, and everything started in it,
// inherits the variable with the terminal's id, not its own.

#include <cstdlib>

#include <unistd.h>

// True when this process is the one a desktop-entry launcher started.
inline bool startedFromDesktopMenu() {
    const char* launched = std::getenv("GIO_LAUNCHED_DESKTOP_FILE_PID");
    if (launched == nullptr || launched[0] < '0' || launched[0] > '9') {
        return false;
    }
    char* end = nullptr;
    long pid = std::strtol(launched, &end, 10);
    return *end == '\0' && pid == static_cast<long>(getpid());
}
