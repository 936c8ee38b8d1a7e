#pragma once

// For the connection file only: the one line that says why the X connection
// could not be opened (x11_display_failure.cpp).
// Declares: x11ReportOpenFailure.

// Writes one line on standard error naming the display that was tried (name,
// DISPLAY's value; null or empty when DISPLAY is unset) and the cause: no such
// variable, not a display name, no server answering, or a server that refused
// the connection (authorization).
void x11ReportOpenFailure(const char* name);
