#pragma once

// Trapping X protocol errors around a group of requests (x11_error_trap.cpp),
// for every Linux platform file and the display-mode module.
// Declares: x11BeginErrorTrap, x11EndErrorTrap, x11EndErrorTrapAfterReply,
//   x11BeginReplyTrap, x11EndReplyTrap.

#include <X11/Xlib.h>

// Begins trapping X errors of the requests from here on, without a round trip:
// installs a handler that records the first of them (an earlier request's error
// goes to the handler that was there before). Traps do not nest; an inner begin
// is ignored.
void x11BeginErrorTrap(Display* display);

// Ends the trap: syncs, restores the previous handler and returns the first
// error code seen since begin (Success when none).
int x11EndErrorTrap(Display* display);

// The same, without the sync when the last request sent has had its reply
// (its errors and those before it have come in). Only for traps whose
// requests all go through Xlib: Xlib does not count the replies to requests
// the GL driver sends on the connection by itself.
int x11EndErrorTrapAfterReply(Display* display);

// A trap for requests that all wait for a reply, which needs no round trip of
// its own: an error comes back in place of its request's reply, so it has
// arrived by the time the call returns. Costs nothing per frame.
void x11BeginReplyTrap(Display* display);
int x11EndReplyTrap(Display* display);
