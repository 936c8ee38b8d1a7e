#pragma once

// The process's one X connection (x11_display.cpp), for every Linux platform
// file and the display-mode module.
// Declares: x11Display, x11OpenedDisplay.

#include <X11/Xlib.h>

// The process's X connection, opened on first use and kept until the process
// ends (the server frees what we made on it then); null while no display can
// be opened. All platform files share it.
Display* x11Display();

// The process's X connection when it is already open, else null; never tries
// to open one (so it never writes the failure line).
Display* x11OpenedDisplay();
