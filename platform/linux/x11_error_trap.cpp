// Trapping X protocol errors around a group of requests, so that a bad request
// comes back to the caller as a failure instead of ending the process through
// Xlib's default handler.
// Implements: x11BeginErrorTrap, x11EndErrorTrap, x11EndErrorTrapAfterReply,
//   x11BeginReplyTrap, x11EndReplyTrap.
// Leaves out: nesting (an inner begin is ignored and its end reports nothing),
// I/O errors (a lost connection still ends the process, as Xlib decides).
//
// A trap starts at the next request's serial number: an error of an earlier
// request that arrives while the trap is set goes to the handler that was there
// before, as it would have without the trap. So beginning costs no round trip;
// only the end of an error trap waits for the server, to catch its errors.

#include "platform/linux/x11_error_trap.h"

namespace {

struct ErrorTrap {
    int depth;
    int firstError;
    unsigned long firstSerial;  // serial of the trap's first request
    XErrorHandler previousHandler;
};

ErrorTrap errorTrap = {};

// Records the first error of the trap's own requests; later ones are ignored,
// and those of earlier requests go to the previous handler.
int recordError(Display* display, XErrorEvent* event) {
    if (event->serial < errorTrap.firstSerial && errorTrap.previousHandler) {
        return errorTrap.previousHandler(display, event);
    }
    if (errorTrap.firstError == Success) {
        errorTrap.firstError = event->error_code;
    }
    return 0;
}

}  // namespace

// Installs the recording handler for the requests from here on.
void x11BeginErrorTrap(Display* display) {
    x11BeginReplyTrap(display);
}

// Syncs so that every error of the trapped requests has arrived, then restores
// the handler that was there before.
int x11EndErrorTrap(Display* display) {
    if (errorTrap.depth == 1 && display) {
        XSync(display, False);
    }
    return x11EndReplyTrap(display);
}

// Syncs only when the server has not answered the last request sent yet:
// the reply to it came after every error of the requests before it.
int x11EndErrorTrapAfterReply(Display* display) {
    if (errorTrap.depth == 1 && display && LastKnownRequestProcessed(display) < NextRequest(display) - 1) {
        XSync(display, False);
    }
    return x11EndReplyTrap(display);
}

// Installs the recording handler without a round trip; for requests with replies.
void x11BeginReplyTrap(Display* display) {
    if (errorTrap.depth++ > 0 || !display) {
        return;
    }
    errorTrap.firstError = Success;
    errorTrap.firstSerial = NextRequest(display);
    errorTrap.previousHandler = XSetErrorHandler(recordError);
}

// Ends a reply trap: the replies (or errors) have arrived, so no sync is needed.
int x11EndReplyTrap(Display* display) {
    if (errorTrap.depth == 0) {
        return Success;
    }
    if (--errorTrap.depth > 0 || !display) {
        return Success;
    }
    XSetErrorHandler(errorTrap.previousHandler);
    errorTrap.previousHandler = nullptr;
    int error = errorTrap.firstError;
    errorTrap.firstError = Success;
    return error;
}
