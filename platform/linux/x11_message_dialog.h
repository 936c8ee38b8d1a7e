#pragma once

// A small message dialog over Xlib (x11_message_dialog.cpp), for MessageBoxA
// when the program was started from the desktop's menu.
// Declares: x11ShowMessageDialog.

#include <X11/Xlib.h>

// Shows a dialog titled caption with the text (wrapped to lines of at most 64
// characters) and an OK button, on the connection given, and returns once
// Return, Escape, the OK button or the window's close button ends it, the
// window goes away or a close signal (SIGINT, SIGTERM, SIGHUP) arrives.
// Returns false, having shown nothing, when the window cannot be made.
bool x11ShowMessageDialog(Display* display, const char* caption, const char* text);
