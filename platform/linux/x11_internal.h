#pragma once

// Shared between the Linux platform files only (never included by shell/ or
// scene/): small hooks of three files, each used by one or two others.
// Declares: x11LoadSystemFont (glx_font.cpp, for gdi_objects.cpp);
//   installCloseSignals, takeCloseRequest (posix_signals.cpp, for the window
//   and message files); x11OpenStandardDescriptors
//   (posix_standard_descriptors.cpp, for x11_display.cpp);
//   x11ReportFailureCause, x11FailureCause (message_box.cpp, for the GLX
//   files). Includes
//   x11_display.h, which all of its users also need.

#include <X11/Xlib.h>

#include "platform/linux/x11_display.h"

// Loads the bitmap font that stands in for the system font (the first of a few
// legible fixed fonts near its 16-pixel cell that the server has, else "fixed");
// null when none loads. Free it with XFreeFont.
XFontStruct* x11LoadSystemFont(Display* display);

// Installs SIGINT, SIGTERM and SIGHUP handlers that only set a flag; a signal
// inherited as ignored stays ignored.
void installCloseSignals();

// True once after one of those signals arrived; PeekMessageA turns it into a
// WM_CLOSE for the application window.
bool takeCloseRequest();

// Opens each of the standard descriptors 0, 1 and 2 that is closed on
// /dev/null. Runs at static initialisation and before the X connection opens.
void x11OpenStandardDescriptors();

// Writes "Error: " and the formatted cause of a failure on standard error, and
// keeps the cause (the latest one) for the dialog a failure then shows.
void x11ReportFailureCause(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The cause x11ReportFailureCause kept, or "" when none was reported.
const char* x11FailureCause();
